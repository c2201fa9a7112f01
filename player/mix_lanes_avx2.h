// The AVX2 blocks' lanes, shared by the interpolated and the nearest
// blocks: each lane's frame offset and fraction, and the accumulator's
// stores. Included only by files compiled with -mavx2.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "player/records.h"

namespace {
constexpr int Lanes = 8;

template <bool Store>
inline void Put(int32_t* at, __m256i values) {
    __m256i* dest = reinterpret_cast<__m256i*>(at);
    if (!Store) values = _mm256_add_epi32(_mm256_loadu_si256(dest), values);
    _mm256_storeu_si256(dest, values);
}

inline __m256i SignBits() { return _mm256_set1_epi32(static_cast<int32_t>(0x80000000u)); }

// What every block of one voice shares: each lane's offset k x step from
// the block's first position, k its frame (its low 32 bits with the sign
// bit flipped, for signed compares, and what reaches the whole part), the
// fractions' advance per block, and the gains. Mono lanes hold frames 0..7
// in order; stereo ones 0 1 4 5 2 3 6 7, so that interleaving each half's
// values with their right-hand ones gives frames 0..3 and 4..7 in order,
// with no lane-crossing permute.
struct Lanes8 {
    __m256i offFracSigned;
    __m256i offWhole;
    __m256i blockFrac;
    __m256i lefts;
    __m256i rights;
};

template <bool Stereo>
inline Lanes8 LanesFor(uint64_t step, uint32_t left, uint32_t right) {
    constexpr int StereoOrder[Lanes] = {0, 1, 4, 5, 2, 3, 6, 7};
    alignas(32) uint32_t laneFrac[Lanes];
    alignas(32) uint32_t laneWhole[Lanes];
    for (int i = 0; i < Lanes; ++i) {
        const uint64_t offset = static_cast<uint64_t>(Stereo ? StereoOrder[i] : i) * step;
        laneFrac[i] = static_cast<uint32_t>(offset);
        laneWhole[i] = static_cast<uint32_t>(offset >> FracBits);
    }
    Lanes8 lanes;
    lanes.offFracSigned = _mm256_xor_si256(_mm256_load_si256(reinterpret_cast<const __m256i*>(laneFrac)), SignBits());
    lanes.offWhole = _mm256_load_si256(reinterpret_cast<const __m256i*>(laneWhole));
    lanes.blockFrac = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step * Lanes)));
    lanes.lefts = _mm256_set1_epi32(static_cast<int32_t>(left));
    lanes.rights = _mm256_set1_epi32(static_cast<int32_t>(right));
    return lanes;
}

// Each lane's fraction for a block whose first position is pos, sign bit
// flipped; the next block's is this plus blockFrac (flipping commutes with
// the wrapping add), so the fractions are carried in a register.
inline __m256i FirstFracs(const Lanes8& lanes, uint64_t pos) {
    const __m256i frac0 = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(pos) ^ 0x80000000u));
    return _mm256_add_epi32(frac0, _mm256_xor_si256(lanes.offFracSigned, SignBits()));
}

// Each lane's frame offset from the block's first whole frame: the whole
// offset, plus one where the fraction carried (it came out below the
// lane's offset fraction).
inline __m256i LaneIndex(const Lanes8& lanes, __m256i fracSigned) {
    return _mm256_sub_epi32(lanes.offWhole, _mm256_cmpgt_epi32(lanes.offFracSigned, fracSigned));
}

// Eight frames' values times the gains (lefts, rights of the lanes' record)
// into out, in frame order.
template <bool Stereo, bool Store, class Gains>
inline void PutFrames(const Gains& lanes, __m256i value, int32_t* out) {
    const __m256i l = _mm256_mullo_epi32(value, lanes.lefts);
    if (Stereo) {
        // Lanes of frames 0 1 4 5 | 2 3 6 7: frames 0..3, then 4..7.
        const __m256i r = _mm256_mullo_epi32(value, lanes.rights);
        Put<Store>(out, _mm256_unpacklo_epi32(l, r));
        Put<Store>(out + Lanes, _mm256_unpackhi_epi32(l, r));
    } else {
        Put<Store>(out, l);
    }
}

inline __m256i Widen(const int16_t* at) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

}  // namespace
