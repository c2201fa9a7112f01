// The AVX-512 blocks' shared steps, for the interpolated and the nearest
// blocks: the accumulator's stores, the widening read, and each lane's fraction and frame
// offset, over whichever lane record a file keeps (its offFrac and offWhole:
// lane k's offset k x step from the block's first position, the low 32 bits
// and what reaches the whole part). Included only by files compiled with
// -mavx512f.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace {
constexpr int Lanes = 16;

template <bool Store>
inline void Put(int32_t* at, __m512i values) {
    if (!Store) values = _mm512_add_epi32(_mm512_loadu_si512(at), values);
    _mm512_storeu_si512(at, values);
}

// Sixteen samples from at, widened to 32 bits.
inline __m512i Widen(const int16_t* at) {
    return _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

// Each lane's fraction for a block whose first position is pos.
template <typename LaneRecord>
inline __m512i LaneFrac(const LaneRecord& lanes, uint64_t pos) {
    return _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(pos))), lanes.offFrac);
}

// Each lane's frame offset from the block's first position, whose fraction
// is frac: the whole offset, plus one where the fraction carried.
template <typename LaneRecord>
inline __m512i LaneIndex(const LaneRecord& lanes, __m512i frac) {
    return _mm512_mask_add_epi32(lanes.offWhole, _mm512_cmplt_epu32_mask(frac, lanes.offFrac), lanes.offWhole,
                                 _mm512_set1_epi32(1));
}
}  // namespace
