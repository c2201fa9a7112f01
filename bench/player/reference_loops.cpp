// Compiled with -mavx2 alone; run only where the CPU has it.
#include "bench/player/reference_loops.h"

#include <immintrin.h>

namespace reference {
namespace {
constexpr int Lanes = 8;

inline __m256i Widen(const int16_t* at) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// Lane i's fraction and whole offset of i x step; the fractions carry from
// block to block in a register, sign bit flipped for the signed compare.
struct Lanes8 {
    __m256i offFracSigned, offWhole, blockFrac, fracs, gains;
};
Lanes8 LanesFor(uint64_t pos, uint64_t step, uint32_t gain) {
    alignas(32) uint32_t frac[Lanes], whole[Lanes], first[Lanes];
    for (int i = 0; i < Lanes; ++i) {
        const uint64_t offset = uint64_t(i) * step;
        frac[i] = uint32_t(offset) ^ 0x80000000u;
        whole[i] = uint32_t(offset >> 32);
        first[i] = uint32_t(pos + offset) ^ 0x80000000u;
    }
    return {_mm256_load_si256(reinterpret_cast<const __m256i*>(frac)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(whole)),
            _mm256_set1_epi32(int32_t(uint32_t(step * Lanes))),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(first)), _mm256_set1_epi32(int32_t(gain))};
}
}  // namespace

bool Available() { return __builtin_cpu_supports("avx2"); }

uint64_t Interpolated(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t gain, int32_t* out) {
    Lanes8 l = LanesFor(pos, step, gain);
    const __m256i sign = _mm256_set1_epi32(int32_t(0x80000000u));
    for (uint32_t n = 0; n + Lanes <= frames; n += Lanes) {
        const int16_t* at = base + (pos >> 32);
        const __m256i index = _mm256_sub_epi32(l.offWhole, _mm256_cmpgt_epi32(l.offFracSigned, l.fracs));
        const __m256i s = _mm256_permutevar8x32_epi32(Widen(at), index);
        const __m256i diff = _mm256_sub_epi32(_mm256_permutevar8x32_epi32(Widen(at + 1), index), s);
        const __m256i half = _mm256_srli_epi32(_mm256_xor_si256(l.fracs, sign), 1);
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(diff, half), 32);
        const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(diff, 32), _mm256_srli_epi64(half, 32));
        const __m256i delta = _mm256_blend_epi32(even, odd, 0xAA);
        const __m256i value = _mm256_mullo_epi32(_mm256_add_epi32(s, _mm256_add_epi32(delta, delta)), l.gains);
        __m256i* dest = reinterpret_cast<__m256i*>(out + n);
        _mm256_storeu_si256(dest, _mm256_add_epi32(_mm256_loadu_si256(dest), value));
        pos += step * Lanes;
        l.fracs = _mm256_add_epi32(l.fracs, l.blockFrac);
    }
    return pos;
}

uint64_t Nearest(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t gain, int32_t* out) {
    Lanes8 l = LanesFor(pos, step, gain);
    const __m256i seven = _mm256_set1_epi32(Lanes - 1);
    for (uint32_t n = 0; n + Lanes <= frames; n += Lanes) {
        const int16_t* at = base + (pos >> 32);
        const __m256i index = _mm256_sub_epi32(l.offWhole, _mm256_cmpgt_epi32(l.offFracSigned, l.fracs));
        const __m256i s = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(Widen(at), index),
                                             _mm256_permutevar8x32_epi32(Widen(at + Lanes), index),
                                             _mm256_cmpgt_epi32(index, seven));
        __m256i* dest = reinterpret_cast<__m256i*>(out + n);
        _mm256_storeu_si256(dest, _mm256_add_epi32(_mm256_loadu_si256(dest), _mm256_mullo_epi32(s, l.gains)));
        pos += step * Lanes;
        l.fracs = _mm256_add_epi32(l.fracs, l.blockFrac);
    }
    return pos;
}

uint64_t NearestWide(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t gain,
                     int32_t* out) {
    Lanes8 l = LanesFor(pos, step, gain);
    for (uint32_t n = 0; n + Lanes <= frames; n += Lanes) {
        const int16_t* at = base + (pos >> 32);
        const __m256i index = _mm256_sub_epi32(l.offWhole, _mm256_cmpgt_epi32(l.offFracSigned, l.fracs));
        const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(index, 28));
        const __m256 bit4 = _mm256_castsi256_ps(_mm256_slli_epi32(index, 27));
        auto pick = [&](int w) { return _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(Widen(at + w * Lanes), index)); };
        const __m256 low = _mm256_blendv_ps(pick(0), pick(1), bit3);
        const __m256 high = _mm256_blendv_ps(pick(2), pick(3), bit3);
        const __m256i s = _mm256_castps_si256(_mm256_blendv_ps(low, high, bit4));
        __m256i* dest = reinterpret_cast<__m256i*>(out + n);
        _mm256_storeu_si256(dest, _mm256_add_epi32(_mm256_loadu_si256(dest), _mm256_mullo_epi32(s, l.gains)));
        pos += step * Lanes;
        l.fracs = _mm256_add_epi32(l.fracs, l.blockFrac);
    }
    return pos;
}

}  // namespace reference
