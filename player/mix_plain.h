// The mixer's plain loops: the frames of a voice between end tests, and the
// accumulator's conversion and level watch, in portable C++ shaped so that
// the compiler vectorises what the baseline instruction set allows (the
// plain path of every CPU without AVX2, and the Windows exe's only path).
#pragma once

#include <cstdint>

#include "player/mix_levels.h"
#include "player/records.h"

// Products and sums are 32-bit and wrap (only a huge amplification wraps).
inline int32_t Scale(int32_t sample, uint32_t gain) {
    return static_cast<int32_t>(static_cast<uint32_t>(sample) * gain);
}
inline int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// One output frame of one voice at frame n of out; returns the advanced
// position. Stereo: two values per frame, left then right. Store: the first
// voice of a chunk overwrites the accumulator instead of adding.
// Interpolate: linear between the frame and the next (a step below one
// frame; the guard sample at the end), the position's low bit cleared
// before the step is added.
template <bool Stereo, bool Store, bool Interpolate>
inline uint64_t MixFrame(const int16_t* base, uint64_t pos, uint64_t step, uint32_t left, uint32_t right,
                         int32_t* out, uint32_t n) {
    const uint64_t whole = pos >> FracBits;
    int32_t s = base[whole];
    if (Interpolate) {
        int32_t next = base[whole + 1];
        uint32_t halfFrac = static_cast<uint32_t>(pos) >> 1;
        s += 2 * static_cast<int32_t>(ShiftRightFloor(static_cast<int64_t>(next - s) * halfFrac, FracBits));
    }
    if (Stereo) {
        int32_t l = Scale(s, left);
        int32_t r = Scale(s, right);
        out[2 * n] = Store ? l : Add(out[2 * n], l);
        out[2 * n + 1] = Store ? r : Add(out[2 * n + 1], r);
    } else {
        int32_t v = Scale(s, left);
        out[n] = Store ? v : Add(out[n], v);
    }
    if (Interpolate) pos &= ~static_cast<uint64_t>(1);
    return pos + step;
}

// Frames n to stop (exclusive) of a nearest voice, frame by frame as
// MixFrame, with no end test between: every frame's read is before the
// guard. Returns the position after them.
template <bool Stereo, bool Store>
uint64_t MixNearestRun(const int16_t* base, uint64_t pos, uint64_t step, uint32_t left, uint32_t right,
                       int32_t* out, uint32_t n, uint32_t stop);

// The same for an interpolated voice from an even position (the low bit
// clear, as every interpolated frame leaves it) with the even step2:
// returns the position after them, still even.
template <bool Stereo, bool Store>
uint64_t MixEvenRun(const int16_t* base, uint64_t even, uint64_t step2, uint32_t left, uint32_t right,
                    int32_t* out, uint32_t n, uint32_t stop);

// The accumulator to 16-bit little-endian or unsigned 8-bit output (floored
// shifts, then clipped); return the end of what they wrote. out never
// overlaps values.
uint8_t* Convert16(const int32_t* values, uint32_t count, uint8_t* out);
uint8_t* Convert8(const int32_t* values, uint32_t count, uint8_t* out);

// Adds count accumulator values to levels: their extremes, and those at or
// above top or below minus it (top is the format's full scale, FullScale16
// or FullScale8: what converts to either end).
void WatchLevels(const int32_t* values, uint32_t count, int32_t top, MixLevels& levels);
