// The render tool's watch on the mix as it runs: the accumulator's extremes
// and the output samples at full scale, so that it can warn of clipping
// without a second pass. Native builds only; off unless LevelWatch is set.
#pragma once

#include <cstdint>

#if VEXMOOR_VECTOR_MIX
struct MixLevels {
    int32_t high = INT32_MIN;  // the largest accumulator value mixed so far
    int32_t low = INT32_MAX;   // the smallest
    uint64_t fullScale = 0;    // output samples at either end of the format's range
};
// When set, every chunk the mixer converts is added to the record.
extern MixLevels* LevelWatch;
#endif
