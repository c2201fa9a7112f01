// Mixing nearest voices (a step of one frame or more) eight frames at a
// time with AVX2, mono or stereo. Compiled with -mavx2 alone; only called
// after the CPU check. Each lane takes its frame's whole index as an offset
// from the block's first frame (below 32) and its 32-bit fraction; windows
// of eight samples and permutes replace a gather.
#include "player/mix_vector.h"

#if VEXMOOR_VECTOR_MIX
#include <immintrin.h>

#include "player/mix_lanes_avx2.h"

namespace {
// The value of each lane's frame from a window of 16 frames from at (its
// offset below that): a permute of each eight, blended by the offset's bit
// 3 (moved to the sign bit, which blendv_ps reads).
inline __m256 Pick(const int16_t* at, __m256i index) {
    return _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(Widen(at), index));
}

// Wider windows are read as pairs of samples: one permute per sixteen
// frames picks the lane's pair (offset / 2), a tree of blends by the
// pair's bits 3 and 4 the sixteen; a variable shift puts the lane's sample
// in the high half and an arithmetic shift brings it down with its sign.
// Measured on AMD's Zen 5 against permutes of eight widened frames: 0.18
// against 0.22 ns a voice-frame at a step of 2.6, 0.24 against 0.37 at
// 4.3; the same at a step of 1.4.
inline __m256 PickPair(const int16_t* at, __m256i pair) {
    return _mm256_castsi256_ps(
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), pair));
}

template <int Windows>
inline __m256 PairTree(const int16_t* at, __m256i pair) {
    if (Windows == 1) return PickPair(at, pair);
    constexpr int Half = Windows / 2;
    constexpr int Bit = Half == 1 ? 3 : 4;  // the pair's bit that chooses the half
    const __m256 high = _mm256_castsi256_ps(_mm256_slli_epi32(pair, 31 - Bit));
    return _mm256_blendv_ps(PairTree<Half>(at, pair), PairTree<Half>(at + 2 * Half * Lanes, pair), high);
}

// Each lane's frame from a window of Frames frames (16, 32 or 64) from at.
template <int Frames>
inline __m256i WindowValue(const int16_t* at, __m256i index) {
    static_assert(Frames == 16 || Frames == 32 || Frames == 64, "windows of 16, 32 or 64 frames");
    if (Frames == 16) {
        const __m256 high = _mm256_castsi256_ps(_mm256_slli_epi32(index, 28));
        return _mm256_castps_si256(_mm256_blendv_ps(Pick(at, index), Pick(at + Lanes, index), high));
    }
    const __m256i pairs = _mm256_castps_si256(PairTree<Frames / (2 * Lanes)>(at, _mm256_srli_epi32(index, 1)));
    // Even offsets: the pair's low sample, shifted up by 16 first.
    const __m256i up = _mm256_andnot_si256(_mm256_slli_epi32(index, 4), _mm256_set1_epi32(16));
    return _mm256_srai_epi32(_mm256_sllv_epi32(pairs, up), 16);
}

// Lane offsets below Frames: a block may run while its window ends by the
// guard. The position is a local: the vector stores may alias anything,
// and a reference would go through memory every block.
template <bool Stereo, bool Store, int Frames>
uint32_t NearestWindowBlocks(const int16_t* base, uint64_t& first, uint64_t step, uint64_t lastIndex,
                             uint32_t frames, uint32_t left, uint32_t right, int32_t* out) {
    const Lanes8 lanes = LanesFor<Stereo>(step, left, right);
    const uint64_t blockStep = step * Lanes;
    uint64_t pos = first;
    __m256i fracs = FirstFracs(lanes, pos);
    const uint32_t blocks = BlocksInside(pos, blockStep, lastIndex, Frames, frames, Lanes);
#pragma GCC unroll 2
    for (uint32_t n = 0; n < blocks * Lanes; n += Lanes) {
        const __m256i value = WindowValue<Frames>(base + (pos >> FracBits), LaneIndex(lanes, fracs));
        PutFrames<Stereo, Store>(lanes, value, out + (Stereo ? 2 * n : n));
        pos += blockStep;
        fracs = _mm256_add_epi32(fracs, lanes.blockFrac);
    }
    first = pos;
    return blocks * Lanes;
}
}  // namespace

template <bool Stereo, bool Store>
uint32_t MixNearestBlocksAvx2(const int16_t* base, uint64_t& pos, uint64_t step, uint64_t lastIndex,
                              uint32_t frames, uint32_t left, uint32_t right, int32_t* out) {
    // Eight frames move on by less than 8 x step: below two frames a step,
    // the lane offsets stay below 16, below four below 32, below eight
    // below 64.
    if (frames < Lanes || step >= WindowSteps << FracBits) return 0;
    if (step < uint64_t{2} << FracBits)
        return NearestWindowBlocks<Stereo, Store, 16>(base, pos, step, lastIndex, frames, left, right, out);
    if (step < uint64_t{4} << FracBits)
        return NearestWindowBlocks<Stereo, Store, 32>(base, pos, step, lastIndex, frames, left, right, out);
    return NearestWindowBlocks<Stereo, Store, 64>(base, pos, step, lastIndex, frames, left, right, out);
}

#define VEXMOOR_NEAREST_BLOCKS(stereo, store)                                                                     \
    template uint32_t MixNearestBlocksAvx2<stereo, store>(const int16_t*, uint64_t&, uint64_t, uint64_t, uint32_t, \
                                                          uint32_t, uint32_t, int32_t*);
VEXMOOR_NEAREST_BLOCKS(false, false)
VEXMOOR_NEAREST_BLOCKS(true, false)
VEXMOOR_NEAREST_BLOCKS(false, true)
VEXMOOR_NEAREST_BLOCKS(true, true)
#undef VEXMOOR_NEAREST_BLOCKS
#endif
