// Compiled with -mavx2 alone; run only where the CPU has it.
#include "bench/player/reference_loops.h"

#include <immintrin.h>

namespace reference {
namespace {
constexpr int Lanes = 8;

inline __m256i Widen(const int16_t* at) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}
inline __m256i Load(const int16_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

// Lane i's fraction and whole offset of k x step (k = i, in the order
// 0 1 4 5 2 3 6 7 for stereo, which the unpacks put back); the fractions
// carry from block to block in a register, sign bit flipped for the
// signed compare.
struct Lanes8 {
    __m256i offFracSigned, offWhole, blockFrac, fracs, lefts, rights;
};
template <bool Stereo>
Lanes8 LanesFor(uint64_t pos, uint64_t step, uint32_t left, uint32_t right) {
    constexpr int StereoOrder[Lanes] = {0, 1, 4, 5, 2, 3, 6, 7};
    alignas(32) uint32_t frac[Lanes], whole[Lanes], first[Lanes];
    for (int i = 0; i < Lanes; ++i) {
        const uint64_t offset = uint64_t(Stereo ? StereoOrder[i] : i) * step;
        frac[i] = uint32_t(offset) ^ 0x80000000u;
        whole[i] = uint32_t(offset >> 32);
        first[i] = uint32_t(pos + offset) ^ 0x80000000u;
    }
    return {_mm256_load_si256(reinterpret_cast<const __m256i*>(frac)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(whole)),
            _mm256_set1_epi32(int32_t(uint32_t(step * Lanes))),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(first)), _mm256_set1_epi32(int32_t(left)),
            _mm256_set1_epi32(int32_t(right))};
}

inline __m256i Index(const Lanes8& l) {
    return _mm256_sub_epi32(l.offWhole, _mm256_cmpgt_epi32(l.offFracSigned, l.fracs));
}

inline void Add(int32_t* at, __m256i values) {
    __m256i* dest = reinterpret_cast<__m256i*>(at);
    _mm256_storeu_si256(dest, _mm256_add_epi32(_mm256_loadu_si256(dest), values));
}

template <bool Stereo>
inline void Put(const Lanes8& l, __m256i s, int32_t* out) {
    const __m256i left = _mm256_mullo_epi32(s, l.lefts);
    if (!Stereo) return Add(out, left);
    const __m256i right = _mm256_mullo_epi32(s, l.rights);
    Add(out, _mm256_unpacklo_epi32(left, right));
    Add(out + Lanes, _mm256_unpackhi_epi32(left, right));
}

inline __m256 Pick(__m256i table, __m256i index) {
    return _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(table, index));
}
inline __m256 Bit(__m256i index, int bit) { return _mm256_castsi256_ps(_mm256_slli_epi32(index, 31 - bit)); }
}  // namespace

// Ask this first: the loops below fault on a CPU without AVX2.
bool Available() { return __builtin_cpu_supports("avx2"); }

template <bool Stereo>
uint64_t Interpolated(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                      uint32_t right, int32_t* out) {
    Lanes8 l = LanesFor<Stereo>(pos, step, left, right);
    const __m256i sign = _mm256_set1_epi32(int32_t(0x80000000u));
    for (uint32_t n = 0; n + Lanes <= frames; n += Lanes) {
        const int16_t* at = base + (pos >> 32);
        const __m256i index = Index(l);
        const __m256i s = _mm256_permutevar8x32_epi32(Widen(at), index);
        const __m256i diff = _mm256_sub_epi32(_mm256_permutevar8x32_epi32(Widen(at + 1), index), s);
        const __m256i half = _mm256_srli_epi32(_mm256_xor_si256(l.fracs, sign), 1);
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(diff, half), 32);
        const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(diff, 32), _mm256_srli_epi64(half, 32));
        const __m256i delta = _mm256_blend_epi32(even, odd, 0xAA);
        Put<Stereo>(l, _mm256_add_epi32(s, _mm256_add_epi32(delta, delta)), out + (Stereo ? 2 * n : n));
        pos += step * Lanes;
        l.fracs = _mm256_add_epi32(l.fracs, l.blockFrac);
    }
    return pos;
}

template <bool Stereo, int Frames>
uint64_t Nearest(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left, uint32_t right,
                 int32_t* out) {
    Lanes8 l = LanesFor<Stereo>(pos, step, left, right);
    for (uint32_t n = 0; n + Lanes <= frames; n += Lanes) {
        const int16_t* at = base + (pos >> 32);
        const __m256i index = Index(l);
        __m256i s;
        if (Frames == 0) {
            const __m256i pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(at), index, 2);
            s = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16);
        } else if (Frames == 16) {
            const __m256 low = Pick(Widen(at), index), high = Pick(Widen(at + 8), index);
            s = _mm256_castps_si256(_mm256_blendv_ps(low, high, Bit(index, 3)));
        } else {
            const __m256i pair = _mm256_srli_epi32(index, 1);
            __m256 pairs = _mm256_blendv_ps(Pick(Load(at), pair), Pick(Load(at + 16), pair), Bit(pair, 3));
            if (Frames == 64) {
                const __m256 high =
                    _mm256_blendv_ps(Pick(Load(at + 32), pair), Pick(Load(at + 48), pair), Bit(pair, 3));
                pairs = _mm256_blendv_ps(pairs, high, Bit(pair, 4));
            }
            const __m256i up = _mm256_andnot_si256(_mm256_slli_epi32(index, 4), _mm256_set1_epi32(16));
            s = _mm256_srai_epi32(_mm256_sllv_epi32(_mm256_castps_si256(pairs), up), 16);
        }
        Put<Stereo>(l, s, out + (Stereo ? 2 * n : n));
        pos += step * Lanes;
        l.fracs = _mm256_add_epi32(l.fracs, l.blockFrac);
    }
    return pos;
}

#define REFERENCE_LOOPS(stereo)                                                                            \
    template uint64_t Interpolated<stereo>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t,  \
                                           int32_t*);                                                      \
    template uint64_t Nearest<stereo, 0>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t,   \
                                          int32_t*);                                                       \
    template uint64_t Nearest<stereo, 16>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t,   \
                                          int32_t*);                                                       \
    template uint64_t Nearest<stereo, 32>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t,   \
                                          int32_t*);                                                       \
    template uint64_t Nearest<stereo, 64>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t,   \
                                          int32_t*);
REFERENCE_LOOPS(false)
REFERENCE_LOOPS(true)
#undef REFERENCE_LOOPS
}  // namespace reference
