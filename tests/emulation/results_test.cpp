// Result codes against the platform's rule, and the sound format check.
#include <gtest/gtest.h>

#include "platform/emulation/results.h"
#include "platform/emulation/wave_format.h"

namespace {

using namespace plat;

struct Code {
    const char* name;
    // HRESULT is signed and failure codes have the top bit set, so the test casts to uint32_t
    // before comparing with the unsigned value.
    HRESULT value;
    uint32_t expected;  // as ddraw.h and dsound.h define it
};

TEST(Results, CodesHaveThePlatformsValues) {
    // A failure code is the top bit, a facility and a number: 0x876 for DirectDraw and 0x878 for
    // DirectSound, so DDERR_SURFACEBUSY, number 430 (0x1AE), is 0x887601AE. The last two are
    // general COM codes and follow neither prefix.
    const Code codes[] = {
        {"DDERR_INVALIDOBJECT", emulation::DDERR_INVALIDOBJECT, 0x88760082},
        {"DDERR_NOEXCLUSIVEMODE", emulation::DDERR_NOEXCLUSIVEMODE, 0x887600E1},
        {"DDERR_SURFACEBUSY", emulation::DDERR_SURFACEBUSY, 0x887601AE},
        {"DDERR_PRIMARYSURFACEALREADYEXISTS", emulation::DDERR_PRIMARYSURFACEALREADYEXISTS, 0x88760234},
        {"DDERR_NOTLOCKED", emulation::DDERR_NOTLOCKED, 0x88760248},
        {"DSERR_ALLOCATED", emulation::DSERR_ALLOCATED, 0x8878000A},
        {"DSERR_INVALIDCALL", emulation::DSERR_INVALIDCALL, 0x88780032},
        {"DSERR_PRIOLEVELNEEDED", emulation::DSERR_PRIOLEVELNEEDED, 0x88780046},
        {"DSERR_BADFORMAT", emulation::DSERR_BADFORMAT, 0x88780064},
        {"DSERR_NODRIVER", emulation::DSERR_NODRIVER, 0x88780078},
        {"DSERR_NOAGGREGATION", emulation::DSERR_NOAGGREGATION, 0x80040110},
        {"E_NOINTERFACE", emulation::E_NOINTERFACE, 0x80004002},
    };
    for (const Code& code : codes) EXPECT_EQ(static_cast<uint32_t>(code.value), code.expected) << code.name;
}

struct FormatCase {
    WAVEFORMATEX format;
    bool valid;
};

TEST(Results, TheFormatCheckTakesPlainPcmWithAgreeingFields) {
    // The fields run: tag, channels, rate, bytes per second, block size, bits, extra size. The
    // block size must be channels * bits / 8 and the byte rate must be rate * block size: 2 * 16 /
    // 8 = 4 and 44100 * 4 = 176400. Rates of 100 and 200000 are still accepted. The rows with a
    // bad rate, channel count or bit depth keep the other fields in agreement, so that only the
    // named rule can refuse them.
    const FormatCase cases[] = {
        {{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}, true},
        {{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0}, true},
        {{WAVE_FORMAT_PCM, 1, 100, 200, 2, 16, 0}, true},
        {{WAVE_FORMAT_PCM, 2, 200000, 800000, 4, 16, 0}, true},
        {{WAVE_FORMAT_PCM, 2, 99, 396, 4, 16, 0}, false},        // rate too low
        {{WAVE_FORMAT_PCM, 2, 200001, 800004, 4, 16, 0}, false}, // rate too high
        {{WAVE_FORMAT_PCM, 3, 44100, 264600, 6, 16, 0}, false},  // three channels
        {{WAVE_FORMAT_PCM, 2, 44100, 264600, 6, 24, 0}, false},  // 24 bits
        {{WAVE_FORMAT_PCM, 2, 44100, 176400, 2, 16, 0}, false},  // block size
        {{WAVE_FORMAT_PCM, 2, 44100, 176401, 4, 16, 0}, false},  // byte rate
        {{2, 2, 44100, 176400, 4, 16, 0}, false},                // not PCM
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(emulation::ValidFormat(&c.format), c.valid)
            << c.format.nChannels << " " << c.format.nSamplesPerSec << " " << c.format.wBitsPerSample;
    }
    // A null format is refused, not read.
    EXPECT_FALSE(emulation::ValidFormat(nullptr));
}

}  // namespace
