// Mixing nearest voices sixteen frames at a time with AVX-512 (the
// foundation set), mono or stereo: windows of samples and two-source
// permutes, a gather past them, for CPUs that run it at full width.
// Compiled with -mavx512f alone; only called after the CPU check.
#include "player/mix_vector.h"

#if VEXMOOR_VECTOR_MIX
#include "player/mix_lanes_avx512.h"

namespace {

// What every block of one voice shares: each lane's offset k x step from
// the block's first position, k its frame (its low 32 bits, and what
// reaches the whole part), and the gains. Mono lanes hold frames 0..15 in
// order; stereo ones 0 1 8 9 | 2 3 10 11 | 4 5 12 13 | 6 7 14 15, so that
// interleaving each 128-bit quarter's values with their right-hand ones
// gives frames 0..7 and 8..15 in order, with no lane-crossing permute.
struct Lanes16 {
    __m512i offFrac;
    __m512i offWhole;
    __m512i lefts;
    __m512i rights;
};

// The offsets in registers (a loop through memory would cost as much as a
// block): k x step's low 32 bits are k x the step's fraction, its whole
// part k x the step's whole part plus the high half of that product.
template <bool Stereo>
inline Lanes16 LanesFor(uint64_t step, uint32_t left, uint32_t right) {
    const __m512i k = Stereo ? _mm512_setr_epi32(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15)
                             : _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i stepFrac = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step)));
    const __m512i stepWhole = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step >> FracBits)));
    // The 64-bit products of the even lanes, then of the odd ones: their
    // high halves land in the odd lanes for the one, shifted down for the other.
    const __m512i evenCarry = _mm512_srli_epi64(_mm512_mul_epu32(k, stepFrac), 32);
    const __m512i oddCarry = _mm512_mul_epu32(_mm512_srli_epi64(k, 32), stepFrac);
    Lanes16 lanes;
    lanes.offFrac = _mm512_mullo_epi32(k, stepFrac);
    lanes.offWhole = _mm512_add_epi32(_mm512_mullo_epi32(k, stepWhole),
                                      _mm512_mask_blend_epi32(0xAAAA, evenCarry, oddCarry));
    lanes.lefts = _mm512_set1_epi32(static_cast<int32_t>(left));
    lanes.rights = _mm512_set1_epi32(static_cast<int32_t>(right));
    return lanes;
}

// The block's sixteen values times the gains into out (frame 0's first).
template <bool Stereo, bool Store>
inline void PutBlock(const Lanes16& lanes, __m512i value, int32_t* out) {
    const __m512i l = _mm512_mullo_epi32(value, lanes.lefts);
    if (Stereo) {
        const __m512i r = _mm512_mullo_epi32(value, lanes.rights);
        Put<Store>(out, _mm512_unpacklo_epi32(l, r));
        Put<Store>(out + Lanes, _mm512_unpackhi_epi32(l, r));
    } else {
        Put<Store>(out, l);
    }
}

inline __m512i Pairs(const int16_t* at) { return _mm512_loadu_si512(at); }

// Each lane's frame from a window of Frames frames from at (its offset
// below that). 32: two widened halves and one two-source permute. 64 and
// 128: the window read as pairs of samples, one two-source permute per 64
// frames picking the lane's pair (offset / 2; for 128 a blend by the pair's
// bit 5), then the even offsets' low sample shifted up, and an arithmetic
// shift down with its sign.
template <int Frames>
inline __m512i WindowValue(const int16_t* at, __m512i index) {
    static_assert(Frames == 32 || Frames == 64 || Frames == 128, "windows of 32, 64 or 128 frames");
    if (Frames == 32) return _mm512_permutex2var_epi32(Widen(at), index, Widen(at + Lanes));
    const __m512i pair = _mm512_srli_epi32(index, 1);
    __m512i pairs = _mm512_permutex2var_epi32(Pairs(at), pair, Pairs(at + 32));
    if (Frames == 128)
        pairs = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(pair, _mm512_set1_epi32(32)), pairs,
                                        _mm512_permutex2var_epi32(Pairs(at + 64), pair, Pairs(at + 96)));
    const __mmask16 even = _mm512_testn_epi32_mask(index, _mm512_set1_epi32(1));
    return _mm512_srai_epi32(_mm512_mask_slli_epi32(pairs, even, pairs, 16), 16);
}
// Blocks of sixteen frames, Frames 0 for the gather, else a window of
// that many (the lane offsets stay below it); the position and the lanes'
// fractions stay in registers (the vector stores may alias anything).
template <bool Stereo, bool Store, int Frames>
uint32_t NearestBlocks(const int16_t* base, uint64_t& first, uint64_t step, uint64_t lastIndex, uint32_t frames,
                       uint32_t left, uint32_t right, int32_t* out) {
    const Lanes16 lanes = LanesFor<Stereo>(step, left, right);
    const uint64_t blockStep = step * Lanes;
    const __m512i blockFrac = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(blockStep)));
    uint64_t pos = first;
    __m512i frac = LaneFrac(lanes, pos);
    const uint32_t blocks = BlocksInside(pos, blockStep, lastIndex, Frames, frames, Lanes);
#pragma GCC unroll 2
    for (uint32_t n = 0; n < blocks * Lanes; n += Lanes) {
        const __m512i index = LaneIndex(lanes, frac);
        const int16_t* at = base + (pos >> FracBits);
        __m512i value;
        if constexpr (Frames == 0) {
            // Two samples per lane, the frame's in the low half: the
            // caller's frames all read before the guard, so the pair stays
            // inside the sample (and the offsets fit 31 bits).
            value = _mm512_srai_epi32(_mm512_slli_epi32(_mm512_i32gather_epi32(index, at, 2), 16), 16);
        } else {
            value = WindowValue<Frames>(at, index);
        }
        PutBlock<Stereo, Store>(lanes, value, out + (Stereo ? 2 * n : n));
        pos += blockStep;
        frac = _mm512_add_epi32(frac, blockFrac);
    }
    first = pos;
    return blocks * Lanes;
}
}  // namespace

template <bool Stereo, bool Store>
uint32_t MixNearestWideBlocks(const int16_t* base, uint64_t& pos, uint64_t step, uint64_t lastIndex,
                              uint32_t frames, uint32_t left, uint32_t right, int32_t* out) {
    // Sixteen frames move on by less than 16 x step: below two frames a
    // step the lane offsets stay below 32, below four below 64, below eight
    // below 128.
    if (frames < Lanes) return 0;
    if (step < uint64_t{2} << FracBits)
        return NearestBlocks<Stereo, Store, 32>(base, pos, step, lastIndex, frames, left, right, out);
    if (step < uint64_t{4} << FracBits)
        return NearestBlocks<Stereo, Store, 64>(base, pos, step, lastIndex, frames, left, right, out);
    if (step < WideWindowSteps << FracBits)
        return NearestBlocks<Stereo, Store, 128>(base, pos, step, lastIndex, frames, left, right, out);
    if (!WideGatherFaster[Stereo ? 1 : 0]) return 0;
    return NearestBlocks<Stereo, Store, 0>(base, pos, step, lastIndex, frames, left, right, out);
}

#define VEXMOOR_NEAREST_WIDE_BLOCKS(stereo, store)                                                         \
    template uint32_t MixNearestWideBlocks<stereo, store>(const int16_t*, uint64_t&, uint64_t, uint64_t, uint32_t, \
                                                          uint32_t, uint32_t, int32_t*);
VEXMOOR_NEAREST_WIDE_BLOCKS(false, false)
VEXMOOR_NEAREST_WIDE_BLOCKS(true, false)
VEXMOOR_NEAREST_WIDE_BLOCKS(false, true)
VEXMOOR_NEAREST_WIDE_BLOCKS(true, true)
#undef VEXMOOR_NEAREST_WIDE_BLOCKS
#endif
