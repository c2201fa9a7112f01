// Mixing sixteen frames at a time with AVX-512 (the foundation set), mono
// or stereo: interpolated voices by the AVX2 blocks' scheme at twice the
// width, for CPUs that run it at full width (nearest voices have their own
// file).
// Compiled with -mavx512f alone; only called after the CPU check.
#include "player/mix_vector.h"

#if VEXMOOR_VECTOR_MIX
#include <immintrin.h>

namespace {
constexpr int Lanes = 16;

template <bool Store>
inline void Put(int32_t* at, __m512i values) {
    if (!Store) values = _mm512_add_epi32(_mm512_loadu_si512(at), values);
    _mm512_storeu_si512(at, values);
}

inline __m512i Widen(const int16_t* at) {
    return _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

// What every block of one voice shares: lane i's offset i x step from the
// block's first position (its low 32 bits, and what reaches the whole
// part), and the gains. Stereo spreads each frame's value over its left
// and right lanes first (frames 0..7, then 8..15), so that one-source
// permutes and one gain vector of left, right pairs give the frames'
// output in order.
struct Lanes16 {
    __m512i offFrac;
    __m512i offWhole;
    __m512i lefts;
    __m512i pairGains;
    __m512i lowOrder;
    __m512i highOrder;
};

inline Lanes16 LanesFor(uint64_t step, uint32_t left, uint32_t right) {
    alignas(64) uint32_t laneFrac[Lanes];
    alignas(64) uint32_t laneWhole[Lanes];
    for (int i = 0; i < Lanes; ++i) {
        const uint64_t offset = static_cast<uint64_t>(i) * step;
        laneFrac[i] = static_cast<uint32_t>(offset);
        laneWhole[i] = static_cast<uint32_t>(offset >> FracBits);
    }
    Lanes16 lanes;
    lanes.offFrac = _mm512_load_si512(laneFrac);
    lanes.offWhole = _mm512_load_si512(laneWhole);
    lanes.lefts = _mm512_set1_epi32(static_cast<int32_t>(left));
    lanes.pairGains = _mm512_mask_blend_epi32(0xAAAA, lanes.lefts, _mm512_set1_epi32(static_cast<int32_t>(right)));
    lanes.lowOrder = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    lanes.highOrder = _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    return lanes;
}

// Each lane's fraction for a block whose first position is pos.
inline __m512i LaneFrac(const Lanes16& lanes, uint64_t pos) {
    return _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(pos))), lanes.offFrac);
}

// Each lane's frame offset from the block's first position, whose fraction
// is frac: the whole offset, plus one where the fraction carried.
inline __m512i LaneIndex(const Lanes16& lanes, __m512i frac) {
    return _mm512_mask_add_epi32(lanes.offWhole, _mm512_cmplt_epu32_mask(frac, lanes.offFrac), lanes.offWhole,
                                 _mm512_set1_epi32(1));
}

// The block's sixteen values times the gains into out (frame 0's first).
template <bool Stereo, bool Store>
inline void PutBlock(const Lanes16& lanes, __m512i value, int32_t* out) {
    if (Stereo) {
        Put<Store>(out, _mm512_mullo_epi32(_mm512_permutexvar_epi32(lanes.lowOrder, value), lanes.pairGains));
        Put<Store>(out + Lanes, _mm512_mullo_epi32(_mm512_permutexvar_epi32(lanes.highOrder, value), lanes.pairGains));
    } else {
        Put<Store>(out, _mm512_mullo_epi32(value, lanes.lefts));
    }
}
}  // namespace

// (next - s) x (frac >> 1), floored to 2^-32, doubled, as the AVX2 blocks.
inline __m512i Interpolate(__m512i s, __m512i next, __m512i frac) {
    const __m512i diff = _mm512_sub_epi32(next, s);
    const __m512i half = _mm512_srli_epi32(frac, 1);
    const __m512i even = _mm512_srli_epi64(_mm512_mul_epi32(diff, half), 32);
    const __m512i odd = _mm512_mul_epi32(_mm512_srli_epi64(diff, 32), _mm512_srli_epi64(half, 32));
    const __m512i delta = _mm512_mask_blend_epi32(0xAAAA, even, odd);
    return _mm512_add_epi32(s, _mm512_add_epi32(delta, delta));
}

// A block's values inside the sample: both windows from its first whole frame.
inline __m512i InsideValues(const Lanes16& lanes, const int16_t* at, __m512i frac) {
    const __m512i index = LaneIndex(lanes, frac);
    return Interpolate(_mm512_permutexvar_epi32(index, Widen(at)), _mm512_permutexvar_epi32(index, Widen(at + 1)),
                       frac);
}

template <bool Stereo, bool Store>
uint32_t MixWideBlocks(const int16_t* base, uint64_t& first, uint64_t step2, uint64_t lastIndex,
                       uint64_t loopFrames, uint32_t frames, uint32_t left, uint32_t right, int32_t* out) {
    // Lane offsets below 16 frames: step2 is below one frame.
    const Lanes16 lanes = LanesFor(step2, left, right);
    const __m512i one = _mm512_set1_epi32(1);
    // A block over the loop's end, as in the AVX2 blocks: frames before the
    // end from the last sixteen, from the end on from the loop's first
    // sixteen (the guard is the loop's first frame); a loop of sixteen or
    // more holds both.
    __m512i tail = _mm512_setzero_si512();
    __m512i head = _mm512_setzero_si512();
    if (loopFrames != 0) {
        tail = Widen(base + lastIndex - Lanes);
        head = Widen(base + lastIndex - loopFrames);
    }
    const uint64_t blockStep = step2 * Lanes;
    const uint64_t wrap = loopFrames << FracBits;
    uint32_t n = 0;
    uint64_t pos = first;
    // The fractions move on by the same amount every block (a wrap moves
    // only the whole part): carried in a register.
    const __m512i blockFrac = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(blockStep)));
    __m512i frac = LaneFrac(lanes, pos);
    // Two blocks per test while both lie inside the sample: a block moves
    // on by less than sixteen frames, so the second one's windows end by
    // whole + 32, the guard at the latest, and only the pair's end may land
    // on the end (and wrap).
    constexpr uint32_t Width = Stereo ? 2 * Lanes : Lanes;  // accumulator values per block
    while (n + 2 * Lanes <= frames && (pos >> FracBits) + 2 * Lanes <= lastIndex) {
        int32_t* to = out + (Stereo ? 2 * n : n);
        PutBlock<Stereo, Store>(lanes, InsideValues(lanes, base + (pos >> FracBits), frac), to);
        pos += blockStep;
        frac = _mm512_add_epi32(frac, blockFrac);
        PutBlock<Stereo, Store>(lanes, InsideValues(lanes, base + (pos >> FracBits), frac), to + Width);
        pos += blockStep;
        frac = _mm512_add_epi32(frac, blockFrac);
        n += 2 * Lanes;
        if ((pos >> FracBits) >= lastIndex) pos -= wrap;
    }
    for (; n + Lanes <= frames; n += Lanes, frac = _mm512_add_epi32(frac, blockFrac)) {
        const uint64_t whole = pos >> FracBits;
        const __m512i index = LaneIndex(lanes, frac);
        __m512i s, next;
        if (whole + Lanes <= lastIndex) {  // the second window ends at whole + 16
            const int16_t* at = base + whole;
            s = _mm512_permutexvar_epi32(index, Widen(at));
            next = _mm512_permutexvar_epi32(index, Widen(at + 1));
        } else if (loopFrames == 0) {
            break;
        } else {
            // Frames left before the end: 1..15; the same index modulo 16
            // picks a lane's frame from either window.
            const __m512i before = _mm512_set1_epi32(static_cast<int32_t>(lastIndex - whole));
            const __m512i at = _mm512_sub_epi32(index, before);
            const __m512i atNext = _mm512_add_epi32(at, one);
            s = _mm512_mask_blend_epi32(_mm512_cmplt_epi32_mask(index, before), _mm512_permutexvar_epi32(at, head),
                                        _mm512_permutexvar_epi32(at, tail));
            next = _mm512_mask_blend_epi32(_mm512_cmplt_epi32_mask(_mm512_add_epi32(index, one), before),
                                           _mm512_permutexvar_epi32(atNext, head),
                                           _mm512_permutexvar_epi32(atNext, tail));
        }
        PutBlock<Stereo, Store>(lanes, Interpolate(s, next, frac), out + (Stereo ? 2 * n : n));
        pos += blockStep;
        if ((pos >> FracBits) >= lastIndex) pos -= wrap;
    }
    first = pos;
    return n;
}

#define VEXMOOR_WIDE_BLOCKS(stereo, store)                                                                \
    template uint32_t MixWideBlocks<stereo, store>(const int16_t*, uint64_t&, uint64_t, uint64_t, uint64_t, \
                                                   uint32_t, uint32_t, uint32_t, int32_t*);
VEXMOOR_WIDE_BLOCKS(false, false)
VEXMOOR_WIDE_BLOCKS(true, false)
VEXMOOR_WIDE_BLOCKS(false, true)
VEXMOOR_WIDE_BLOCKS(true, true)
#undef VEXMOOR_WIDE_BLOCKS
#endif
