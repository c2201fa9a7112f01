// The contract on the headless backend: a fresh configuration per case,
// virtual time; what is shown is the presented frame the frame hook is handed.
#include <cstring>
#include <string>

#include "platform/headless/headless.h"
#include "tests/emulation/contract/contract.h"

namespace contract {
namespace {

headless::Config gConfig;
std::vector<uint8_t> gShown;  // the last frame handed on, as RGB
uint32_t gShownWidth = 0, gShownHeight = 0;

void KeepShown(const headless::Frame& frame) {
    gShownWidth = frame.width;
    gShownHeight = frame.height;
    gShown.resize(size_t(frame.width) * frame.height * 3);
    for (size_t i = 0; i < size_t(frame.width) * frame.height; ++i)
        std::memcpy(&gShown[3 * i], &frame.palette[3 * frame.pixels[i]], 3);
}

using namespace plat;

// A looping buffer of `bytes` all `fill`, playing.
LPDIRECTSOUNDBUFFER PlayFilled(LPDIRECTSOUND sound, const WAVEFORMATEX& format, DWORD bytes, uint8_t fill) {
    DSBUFFERDESC description = {BufferDescriptionSize, 0, bytes, 0, &format};
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &description, &buffer, nullptr), DS_OK);
    if (!buffer) return nullptr;
    void* first = nullptr;
    DWORD firstBytes = 0;
    CHECK_IS(IDirectSoundBuffer_Lock(buffer, 0, bytes, &first, &firstBytes, nullptr, nullptr, 0), DS_OK);
    std::memset(first, fill, firstBytes);
    CHECK_IS(IDirectSoundBuffer_Unlock(buffer, first, firstBytes, nullptr, 0), DS_OK);
    CHECK_IS(IDirectSoundBuffer_Play(buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    return buffer;
}

// What the device plays is every playing buffer in its format (the first
// buffer's): each converted, summed, then clipped once. The capture used
// to hear the first buffer made and nothing else.
void TheCaptureHearsEveryBufferMixed() {
    constexpr WAVEFORMATEX Mono16 = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    constexpr WAVEFORMATEX Mono8Half = {WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0};  // half the rate
    const struct {
        uint8_t loud, soft;  // the bytes of the 16-bit and of the 8-bit buffer
        int16_t heard;
    } rows[] = {
        {0x03, 0x90, 0x0303 + 0x10 * 256},  // 771 + 4096
        {0x70, 0xF0, 32767},                // 28784 + 28672: clipped once, at the end
        {0x90, 0x10, -32768},               // -28528 - 28672
    };
    for (const auto& row : rows) {
        Fresh();
        LPDIRECTSOUND sound = nullptr;
        CHECK_IS(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
        if (!sound) return;
        CHECK_IS(IDirectSound_SetCooperativeLevel(sound, SomeWindow, DSSCL_PRIORITY), DS_OK);
        LPDIRECTSOUNDBUFFER loud = PlayFilled(sound, Mono16, 8820, row.loud);
        LPDIRECTSOUNDBUFFER soft = PlayFilled(sound, Mono8Half, 2205, row.soft);
        HANDLE never = CreateEventA(nullptr, 0, 0, nullptr);
        CHECK_IS(WaitForSingleObject(never, 100), WAIT_TIMEOUT);  // 0.1 s of virtual time
        CloseHandle(never);
        const std::vector<uint8_t>& played = headless::PlayedSound();
        CHECK_IS(played.size(), 8820u);  // 4410 frames of the device's 16-bit mono
        int16_t sample = 0;
        // The slower buffer's first frame comes with the device's second.
        for (size_t at = 2; at + 1 < played.size(); at += 2) {
            std::memcpy(&sample, &played[at], 2);
            if (sample != row.heard) break;
        }
        CHECK_IS(sample, row.heard);
        IDirectSoundBuffer_Release(soft);
        IDirectSoundBuffer_Release(loud);
        IDirectSound_Release(sound);
    }
}

const Case HeadlessCases[] = {
    {"the capture hears every playing buffer, mixed in the device's format", TheCaptureHearsEveryBufferMixed},
};

}  // namespace

const char* const BackendName = "headless";
const Case* const BackendCases = HeadlessCases;
const size_t BackendCaseCount = sizeof HeadlessCases / sizeof HeadlessCases[0];

void Fresh() {
    gShown.clear();
    gShownWidth = gShownHeight = 0;
    gConfig = headless::Config{};
    gConfig.outputs.frame = KeepShown;
    headless::Configure(gConfig);
}

void SoundDevicePresent(bool present) {
    gConfig.noSoundDevice = !present;
    headless::Configure(gConfig);
}

void Refuse(const emulation::DisplayMode& mode) {
    gConfig.refused.push_back(mode);
    headless::Configure(gConfig);
}

// The frame is handed on when the main loop notes it presented.
bool Shown(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    plat::NoteFramePresented();
    if (gShown.empty() || gShownWidth != width || gShownHeight != height) return false;
    rgb = gShown;
    return true;
}

}  // namespace contract
