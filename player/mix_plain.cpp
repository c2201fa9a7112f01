// The plain loops of the mixer (see mix_plain.h). Natively built with -O3,
// so that the conversion and watch loops vectorise with the baseline
// instruction set; the frame loops stay scalar there: without a gather or
// a signed 32 x 32 -> 64 multiply in the baseline set, the vectorised
// forms measured slower than the frame by frame loop.
#include "player/mix_plain.h"

#include <cstring>

#include "player/mix_vector.h"

namespace {

// One interpolated frame from an even position: the fraction's half is then
// exact, so the product's floor at 2^-33 is MixFrame's at 2^-32 of the
// half. Returns the position advanced by the even step2, still even.
template <bool Stereo, bool Store>
inline uint64_t MixEvenFrame(const int16_t* base, uint64_t pos, uint64_t step2, uint32_t left, uint32_t right,
                             int32_t* out, uint32_t n) {
    const uint64_t whole = pos >> FracBits;
    // Widened as they are read: the difference needs no sign extension of its own.
    const int64_t first = base[whole];
    const int64_t next = base[whole + 1];
    const int32_t s = static_cast<int32_t>(
        first + 2 * ShiftRightFloor((next - first) * static_cast<uint32_t>(pos), FracBits + 1));
    if (Stereo) {
        out[2 * n] = Store ? Scale(s, left) : Add(out[2 * n], Scale(s, left));
        out[2 * n + 1] = Store ? Scale(s, right) : Add(out[2 * n + 1], Scale(s, right));
    } else {
        out[n] = Store ? Scale(s, left) : Add(out[n], Scale(s, left));
    }
    return pos + step2;
}

}  // namespace

template <bool Stereo, bool Store>
uint64_t MixNearestRun(const int16_t* base, uint64_t pos, uint64_t step, uint32_t left, uint32_t right,
                       int32_t* out, uint32_t n, uint32_t stop) {
#pragma GCC unroll 2
    for (; n < stop; ++n) pos = MixFrame<Stereo, Store, false>(base, pos, step, left, right, out, n);
    return pos;
}

template <bool Stereo, bool Store>
uint64_t MixEvenRun(const int16_t* base, uint64_t even, uint64_t step2, uint32_t left, uint32_t right,
                    int32_t* out, uint32_t n, uint32_t stop) {
    // Four frames a turn: the loop's own count and test shrink to a small
    // share of a frame's work (1 to 3% faster than two on the bench modules).
#pragma GCC unroll 4
    for (; n < stop; ++n) even = MixEvenFrame<Stereo, Store>(base, even, step2, left, right, out, n);
    return even;
}

#define VEXMOOR_PLAIN_RUNS(stereo, store)                                                                        \
    template uint64_t MixNearestRun<stereo, store>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t,      \
                                                   int32_t*, uint32_t, uint32_t);                               \
    template uint64_t MixEvenRun<stereo, store>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, int32_t*, \
                                                uint32_t, uint32_t);
VEXMOOR_PLAIN_RUNS(false, false)
VEXMOOR_PLAIN_RUNS(false, true)
VEXMOOR_PLAIN_RUNS(true, false)
VEXMOOR_PLAIN_RUNS(true, true)
#undef VEXMOOR_PLAIN_RUNS

// The output never overlaps the accumulator: said so, the loops vectorise
// (otherwise a byte store could change a value still to be read); and
// their indices are wide, as a 32-bit 2 x i could wrap, which also keeps
// a loop from vectorising.
uint8_t* Convert16(const int32_t* __restrict values, uint32_t count, uint8_t* __restrict out) {
    for (size_t i = 0; i < count; ++i) {
        int32_t v = ShiftRightFloor32(values[i], Output16Shift);
        // Out of range: the sign picks the end (one unsigned compare, which
        // vectorises where two clamps of 32-bit lanes cost more).
        if (static_cast<uint32_t>(v + 32768) > 65535u) v = (v >> 31) ^ 32767;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        const uint32_t bits = static_cast<uint32_t>(v);
        out[2 * i] = static_cast<uint8_t>(bits);
        out[2 * i + 1] = static_cast<uint8_t>(bits >> 8);
#else
        // A little-endian host's own 16-bit store: two byte stores do not vectorise.
        const int16_t bits = static_cast<int16_t>(v);
        std::memcpy(out + 2 * i, &bits, sizeof bits);
#endif
    }
    return out + 2 * count;
}

uint8_t* Convert8(const int32_t* __restrict values, uint32_t count, uint8_t* __restrict out) {
    for (size_t i = 0; i < count; ++i) {
        int32_t v = ShiftRightFloor32(values[i], Output8Shift);
        if (v < -128) v = -128;
        if (v > 127) v = 127;
        out[i] = static_cast<uint8_t>(static_cast<uint8_t>(v) ^ Unsigned8Bias);
    }
    return out + count;
}

void WatchLevels(const int32_t* values, uint32_t count, int32_t top, MixLevels& levels) {
    // The extremes in four streams of a quarter each: four chains of
    // vector comparisons instead of one. Values at full scale are counted
    // only where the extremes of these values show there are some.
    constexpr uint32_t Streams = 4;
    const uint32_t part = count / Streams;
    int32_t high[Streams];
    int32_t low[Streams];
    for (uint32_t s = 0; s < Streams; ++s) {
        high[s] = INT32_MIN;
        low[s] = INT32_MAX;
    }
    for (uint32_t i = 0; i < part; ++i) {
        for (uint32_t s = 0; s < Streams; ++s) {
            const int32_t v = values[s * part + i];
            high[s] = v > high[s] ? v : high[s];
            low[s] = v < low[s] ? v : low[s];
        }
    }
    for (uint32_t i = Streams * part; i < count; ++i) {
        high[0] = values[i] > high[0] ? values[i] : high[0];
        low[0] = values[i] < low[0] ? values[i] : low[0];
    }
    for (uint32_t s = 1; s < Streams; ++s) {
        high[0] = high[s] > high[0] ? high[s] : high[0];
        low[0] = low[s] < low[0] ? low[s] : low[0];
    }
    if (high[0] >= top || low[0] < -top) {
        uint32_t full = 0;  // count is below 2^32
        for (uint32_t i = 0; i < count; ++i) full += values[i] >= top || values[i] < -top;
        levels.fullScale += full;
    }
    if (high[0] > levels.high) levels.high = high[0];
    if (low[0] < levels.low) levels.low = low[0];
}
