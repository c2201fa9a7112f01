/*
 * Checks a PCM format record for consistency before use and compares two records by the samples
 * they describe.
 */
#include "platform/emulation/wave_format.h"

namespace emulation {

namespace {
constexpr plat::DWORD LowestRate = 100;
constexpr plat::DWORD HighestRate = 200000;
}  // namespace

bool ValidFormat(const plat::WAVEFORMATEX* format) {
    if (format == nullptr || format->wFormatTag != plat::WAVE_FORMAT_PCM) return false;
    if (format->nChannels != 1 && format->nChannels != 2) return false;
    if (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) return false;
    if (format->nSamplesPerSec < LowestRate || format->nSamplesPerSec > HighestRate) return false;
    // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a block, and at 22050 Hz the next line then wants
    // 88200 bytes a second.
    if (format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8) return false;
    return format->nAvgBytesPerSec == format->nSamplesPerSec * format->nBlockAlign;
}

// In valid formats block size and byte rate follow from these three fields.
bool SameFormat(const plat::WAVEFORMATEX& a, const plat::WAVEFORMATEX& b) {
    return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec && a.wBitsPerSample == b.wBitsPerSample;
}

}  // namespace emulation
