// Tight reference loops for the mixer's per-voice cost: one voice added
// into the accumulator (mono, or left and right per frame) eight frames at
// a time with AVX2, sixteen with AVX-512, frame by frame in plain C++, with
// no end test, no loop and no set-up per call beyond the lanes, so the
// distance from the mixer's own loops to this floor can be printed.
#pragma once

#include <cstdint>

namespace reference {
// Each loop: the sample must hold every frame read, frames x step past pos
// plus the widest window (128 frames); returns the position after the
// frames (the vector ones stop at a multiple of their block).
using Loop = uint64_t (*)(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                          uint32_t right, int32_t* out);

// AVX2: interpolated (a step below one frame); nearest from a window of
// 16 frames (steps below two), 32 or 64 read as pairs (below four, eight),
// or by a gather (Frames 0).
template <bool Stereo>
uint64_t Interpolated(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                      uint32_t right, int32_t* out);
template <bool Stereo, int Frames>
uint64_t Nearest(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left, uint32_t right,
                 int32_t* out);
bool Available();

// AVX-512: interpolated; nearest from a window of 32, 64 or 128 frames
// (steps below two, four, eight), or by a gather (Frames 0).
template <bool Stereo>
uint64_t InterpolatedWide(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                          uint32_t right, int32_t* out);
template <bool Stereo, int Frames>
uint64_t NearestWide(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                     uint32_t right, int32_t* out);
bool WideAvailable();

// Plain C++, frame by frame, at the mixer's own flags: interpolated from
// even positions, and nearest.
template <bool Stereo>
uint64_t InterpolatedPlain(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                           uint32_t right, int32_t* out);
template <bool Stereo>
uint64_t NearestPlain(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                      uint32_t right, int32_t* out);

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
