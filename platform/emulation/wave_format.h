// The sound formats a DirectSound buffer takes: plain PCM, mono or stereo,
// 8 or 16 bits, 100 Hz to 200 kHz, with a block size and byte rate that
// agree with the rest of the record.
#pragma once

#include "platform/platform.h"

namespace emulation {

bool ValidFormat(const plat::WAVEFORMATEX* format);  // false for null
// The same samples: channels, rate and bits alike (a sink with one output
// format plays both).
bool SameFormat(const plat::WAVEFORMATEX& a, const plat::WAVEFORMATEX& b);

// What a sink with one output format opens its device with until a buffer
// brings its own: 16-bit stereo at 44100 Hz.
constexpr plat::WAVEFORMATEX ProbeFormat = {plat::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

}  // namespace emulation
