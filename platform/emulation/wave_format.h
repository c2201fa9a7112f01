// The sound formats a DirectSound buffer takes: plain PCM, mono or stereo,
// 8 or 16 bits, 100 Hz to 200 kHz, with a block size and byte rate that
// agree with the rest of the record.
#pragma once

#include "platform/platform.h"

namespace emulation {

bool ValidFormat(const plat::WAVEFORMATEX* format);  // false for null

}  // namespace emulation
