// Tight reference loops for the mixer's per-voice cost: one voice added
// into a mono accumulator eight frames at a time with AVX2 (sixteen with
// AVX-512), with no end
// test, no loop and no set-up per call beyond the lanes, so the distance
// from the mixer's own loops to this floor can be printed.
#pragma once

#include <cstdint>

namespace reference {
// The sample must hold every frame read: frames x step past pos, plus
// sixteen. Return the position after the frames (a multiple of eight).
uint64_t Interpolated(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t gain, int32_t* out);
// Nearest: steps below two frames (a window of 16); NearestWide: below four
// (a window of 32).
uint64_t Nearest(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t gain, int32_t* out);
uint64_t NearestWide(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t gain,
                     int32_t* out);
bool Available();

// The same sixteen frames at a time with AVX-512: interpolated, and nearest
// by a gather (steps of four frames and more).
uint64_t InterpolatedWide(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t gain,
                          int32_t* out);
uint64_t NearestGather(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t gain,
                       int32_t* out);
bool WideAvailable();

// Four interpolated voices a pass (reference_multi.cpp), summed in
// registers and added with one accumulator load and store per block: eight
// frames with AVX2 (steps below 6/7 of a frame), sixteen with AVX-512.
// The sample must hold every frame read; pos[k] moves on by the frames
// mixed (a multiple of the block), its low bit cleared.
void InterpolatedFour(const int16_t* base, uint64_t* pos, uint64_t step, uint32_t frames, const uint32_t* gains,
                      int32_t* out);
void InterpolatedFourWide(const int16_t* base, uint64_t* pos, uint64_t step, uint32_t frames, const uint32_t* gains,
                          int32_t* out);
}  // namespace reference
