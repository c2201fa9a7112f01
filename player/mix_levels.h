// The render tool's watch on the mix as it runs: the accumulator's extremes
// and the output samples at full scale, so that it can warn of clipping
// without a second pass. Off unless a mixing call is given a record.
#pragma once

#include <cstdint>

struct MixLevels {
    int32_t high = INT32_MIN;  // the largest accumulator value mixed so far
    int32_t low = INT32_MAX;   // the smallest
    uint64_t fullScale = 0;    // output samples at either end of the format's range
};
