// Compiled as the mixer's plain loops are (-O3, the baseline instruction
// set): what the compiler makes of one frame at a time.
#include "bench/player/reference_loops.h"

namespace reference {
namespace {
template <bool Stereo>
inline void Put(int32_t s, uint32_t left, uint32_t right, int32_t* out, uint32_t n) {
    // Products and sums wrap at 32 bits, as the mixer's.
    if (Stereo) {
        out[2 * n] = int32_t(uint32_t(out[2 * n]) + uint32_t(s) * left);
        out[2 * n + 1] = int32_t(uint32_t(out[2 * n + 1]) + uint32_t(s) * right);
    } else {
        out[n] = int32_t(uint32_t(out[n]) + uint32_t(s) * left);
    }
}
}  // namespace

template <bool Stereo>
uint64_t InterpolatedPlain(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                           uint32_t right, int32_t* out) {
    // Even positions and steps: the fraction's half is exact (floor at 2^-33).
    uint64_t even = pos & ~uint64_t{1};
    const uint64_t step2 = step & ~uint64_t{1};
    for (uint32_t n = 0; n < frames; ++n, even += step2) {
        const int64_t first = base[even >> 32];
        const int64_t next = base[(even >> 32) + 1];
        Put<Stereo>(int32_t(first + 2 * (((next - first) * int64_t(uint32_t(even))) >> 33)), left, right, out, n);
    }
    return even;
}

template <bool Stereo>
uint64_t NearestPlain(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                      uint32_t right, int32_t* out) {
    for (uint32_t n = 0; n < frames; ++n, pos += step) Put<Stereo>(base[pos >> 32], left, right, out, n);
    return pos;
}

template uint64_t InterpolatedPlain<false>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, int32_t*);
template uint64_t InterpolatedPlain<true>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, int32_t*);
template uint64_t NearestPlain<false>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, int32_t*);
template uint64_t NearestPlain<true>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, int32_t*);
}  // namespace reference
