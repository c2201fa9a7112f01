// The mixer's vector path: voices eight frames at a time with AVX2
// (sixteen with AVX-512), chosen at run time by a CPU check. Built natively only
// (VEXMOOR_VECTOR_MIX); the Windows exe keeps the plain loops.
#pragma once

#include <cstdint>

#include "player/mix_levels.h"
#include "player/records.h"

// The accumulator's scale above each output format's (floored shifts, then
// clipped).
constexpr int Output16Shift = 10;
constexpr int Output8Shift = 18;
constexpr uint8_t Unsigned8Bias = 0x80;

// Full scale in accumulator terms: the smallest value that converts to the
// format's top, and minus it the largest below what converts to its bottom.
constexpr int32_t FullScale16 = 32767 << Output16Shift;
constexpr int32_t FullScale8 = 127 << Output8Shift;

#if VEXMOOR_VECTOR_MIX
// MixPath values: which loops the voices take.
constexpr uint8_t MixPathUnchosen = 0;  // chosen by the CPU check at the first mix
constexpr uint8_t MixPathPlain = 1;
constexpr uint8_t MixPathVector = 2;  // the AVX2 blocks
constexpr uint8_t MixPathWide = 3;    // the AVX-512 blocks first, then the AVX2 ones
extern uint8_t MixPath;

// True when this build has the vector loops and the CPU runs them.
bool VectorMixAvailable();
// True when the CPU also runs the AVX-512 blocks.
bool WideMixAvailable();
// MixPathWide, else MixPathVector where available, else MixPathPlain;
// VEXMOOR_PLAIN_MIX=1 in the environment forces the plain loops, and
// VEXMOOR_MIX=avx2 the AVX2 blocks alone where the CPU has AVX-512 too.
uint8_t ChooseMixPath();

// Mixes whole blocks of eight frames of an interpolated voice whose frames
// read positions first + k x step2 (step2 even, below 2^32; first below
// lastIndex, the guard sample's frame). Without a loop (loopFrames 0) it
// stops before a block would read past the guard; a loop of at least
// LoopedBlockFrames frames (its first frame at lastIndex - loopFrames) is
// wrapped inside the blocks as the plain loop wraps after each frame (one
// below 32 frames read from its frames repeated on the stack). Stops
// before frames would be passed; returns the frames mixed, a multiple of
// eight, and leaves first at the next frame's position. Stereo writes left,
// right per frame (mono uses left). Store overwrites out, otherwise adds;
// products and sums wrap at 32 bits as the plain loop's.
constexpr uint32_t LoopedBlockFrames = 8;
template <bool Stereo, bool Store>
uint32_t MixBlocksAvx2(const int16_t* base, uint64_t& first, uint64_t step2, uint64_t lastIndex,
                       uint64_t loopFrames, uint32_t frames, uint32_t left, uint32_t right, int32_t* out);

// An interpolated voice of the passes that mix several: its whole chunk
// reads inside its sample (no end test, no wrap, every block's windows
// before the guard). base is the sample's start, pos the position with its
// low bit clear (the passes leave it at the next frame's), step2 the step
// (below one frame) with its low bit clear, as every interpolated frame
// clears them.
struct InsideVoice {
    const int16_t* base;
    uint64_t pos;
    uint32_t step2;
    uint32_t left;
    uint32_t right;
};
constexpr uint32_t MaxInsideVoices = 4;

// True when the lanes frames of a block (8 or 16) of a step of step2
// (below one frame) read their frames and the next within lanes samples
// from the block's first whole frame, whatever its fraction: the last
// lane's frame (at most 2^32 - 2 + (lanes - 1) x step2 in from it) is
// below the window's last. The blocks of such voices take a cheaper read.
inline bool OneWindowStep(uint32_t step2, uint32_t lanes) {
    return (lanes - 1) * static_cast<uint64_t>(step2) < (static_cast<uint64_t>(lanes - 2) << FracBits) + 2;
}

// The pass for count voices (1 to MaxInsideVoices) of lanes-frame blocks:
// Pass::Run<Voices, OneWindow>, OneWindow when every voice's step is
// OneWindowStep's.
template <class Pass>
inline void RunInsidePass(InsideVoice* voices, uint32_t count, uint32_t lanes, uint32_t frames, int32_t* out) {
    static_assert(MaxInsideVoices == 4, "one case per count");
    bool oneWindow = true;
    for (uint32_t v = 0; v < count; ++v) oneWindow = oneWindow && OneWindowStep(voices[v].step2, lanes);
    switch ((count - 1) | (oneWindow ? 4 : 0)) {
    case 0: return Pass::template Run<1, false>(voices, frames, out);
    case 1: return Pass::template Run<2, false>(voices, frames, out);
    case 2: return Pass::template Run<3, false>(voices, frames, out);
    case 3: return Pass::template Run<4, false>(voices, frames, out);
    case 4: return Pass::template Run<1, true>(voices, frames, out);
    case 5: return Pass::template Run<2, true>(voices, frames, out);
    case 6: return Pass::template Run<3, true>(voices, frames, out);
    default: return Pass::template Run<4, true>(voices, frames, out);
    }
}

// Mixes frames of count voices (1 to MaxInsideVoices) into out, eight
// frames a block, the last ones (fewer than a block) by masked stores of a
// block cut short, whose windows lie inside too: the voices' sum kept in
// registers, so that one accumulator load and store serves them all
// (Store: the sum overwrites out). The same values as MixBlocksAvx2 and the
// plain loop on each voice in turn: wrapping sums do not depend on their
// order. Leaves each voice's pos at the next frame's.
template <bool Stereo, bool Store>
void MixInsideAvx2(InsideVoice* voices, uint32_t count, uint32_t frames, int32_t* out);

// Whole blocks of eight frames of a nearest voice (a step of one frame or
// more) reading positions pos + k x step, with AVX2: every frame of the
// frames passed must read before the guard (lastIndex), as the plain loop's
// frames between end tests. Steps below WindowSteps frames read a window of
// sixteen frames per block (steps below two), 32 (below four) or 64, and
// stop where it would pass the guard; larger steps are left to the plain
// loop (or the AVX-512 gather: AVX2's own was slower than frame by frame
// on AMD's Zen 5, 0.68 against 0.50 ns a voice-frame at a step of 9.3).
// Returns the frames mixed, a multiple of eight, and advances pos past
// them; Stereo and Store as above.
constexpr uint64_t WindowSteps = 8;
template <bool Stereo, bool Store>
uint32_t MixNearestBlocksAvx2(const int16_t* base, uint64_t& pos, uint64_t step, uint64_t lastIndex,
                              uint32_t frames, uint32_t left, uint32_t right, int32_t* out);

// The same sixteen frames at a time with AVX-512 (MixPathWide only); a
// loop needs LoopedWideFrames frames or more.
constexpr uint32_t LoopedWideFrames = 16;
template <bool Stereo, bool Store>
uint32_t MixWideBlocks(const int16_t* base, uint64_t& first, uint64_t step2, uint64_t lastIndex,
                       uint64_t loopFrames, uint32_t frames, uint32_t left, uint32_t right, int32_t* out);

// MixInsideAvx2 sixteen frames a block (MixPathWide only).
template <bool Stereo, bool Store>
void MixInsideWide(InsideVoice* voices, uint32_t count, uint32_t frames, int32_t* out);

// Whole blocks of sixteen frames of a nearest voice (a step of one frame
// or more) reading positions pos + k x step with AVX-512 (MixPathWide
// only), as MixNearestBlocksAvx2: steps below WideWindowSteps frames read
// windows of 32, 64 or 128 frames and stop where one would pass the guard
// (lastIndex); larger steps a gather, where WideGatherFaster holds for the
// output (else none: the plain loop takes them). Returns the frames mixed,
// a multiple of sixteen; Stereo and Store as above. The windows are taken
// on every CPU with AVX-512: one two-source permute picks sixteen frames
// from 32 (64 read as pairs), where AVX2 needs two to four permutes and
// blends for eight, so that they do half the work or less a frame (on
// AMD's Zen 5, ns a voice-frame mono: 0.07, 0.08 and 0.11 against AVX2's
// 0.12, 0.16 and 0.21 at steps of 1.4, 2.6 and 4.3).
constexpr uint64_t WideWindowSteps = 8;
template <bool Stereo, bool Store>
uint32_t MixNearestWideBlocks(const int16_t* base, uint64_t& pos, uint64_t step, uint64_t lastIndex,
                              uint32_t frames, uint32_t left, uint32_t right, int32_t* out);
// Whether the gather beats frame by frame past the windows on this CPU,
// mono [0] and stereo [1]: set by ChooseMixPath when it picks MixPathWide.
extern bool WideGatherFaster[2];

// How many whole blocks of lanes frames, blockStep apart from pos, fit in
// frames and read windows of windowFrames frames (from each block's first
// whole frame) that end by the guard (lastIndex); windowFrames 0: all.
// Counted once, so that the nearest blocks' loop tests only its count.
inline uint32_t BlocksInside(uint64_t pos, uint64_t blockStep, uint64_t lastIndex, uint64_t windowFrames,
                             uint32_t frames, uint32_t lanes) {
    const uint32_t blocks = frames / lanes;
    if (windowFrames == 0 || blocks == 0) return blocks;
    if ((pos >> FracBits) + windowFrames > lastIndex + 1) return 0;
    // Block k runs while its position is below this (the whole part at
    // most lastIndex + 1 - windowFrames); most calls end far from it.
    const uint64_t limit = (lastIndex + 2 - windowFrames) << FracBits;
    if (pos + (blocks - 1) * blockStep < limit) return blocks;
    return static_cast<uint32_t>((limit - 1 - pos) / blockStep + 1);
}

// The accumulator to 16-bit little-endian or unsigned 8-bit output, as the
// plain conversion does, in whole blocks; return the values converted (a
// multiple of 16 or 32; the caller converts the rest). With levels, the
// same pass adds the values converted to them: their extremes, and those
// at or above the format's full scale or below minus it (what converts to
// either end).
uint32_t Convert16Avx2(const int32_t* values, uint32_t count, uint8_t* out, MixLevels* levels);
uint32_t Convert8Avx2(const int32_t* values, uint32_t count, uint8_t* out, MixLevels* levels);
#endif
