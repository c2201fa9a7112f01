// Compiled with -mavx512f alone; run only where the CPU has it.
#include <immintrin.h>

#include "bench/player/reference_loops.h"

namespace reference {
namespace {
constexpr int Lanes = 16;

// Lane i's fraction and whole offset of i x step; the fractions carry from
// block to block in a register.
struct Lanes16 {
    __m512i offFrac, offWhole, blockFrac, fracs, gains;
};
Lanes16 LanesFor(uint64_t pos, uint64_t step, uint32_t gain) {
    alignas(64) uint32_t frac[Lanes], whole[Lanes], first[Lanes];
    for (int i = 0; i < Lanes; ++i) {
        const uint64_t offset = uint64_t(i) * step;
        frac[i] = uint32_t(offset);
        whole[i] = uint32_t(offset >> 32);
        first[i] = uint32_t(pos + offset);
    }
    return {_mm512_load_si512(frac), _mm512_load_si512(whole), _mm512_set1_epi32(int32_t(uint32_t(step * Lanes))),
            _mm512_load_si512(first), _mm512_set1_epi32(int32_t(gain))};
}

inline __m512i Index(const Lanes16& l) {
    return _mm512_mask_add_epi32(l.offWhole, _mm512_cmplt_epu32_mask(l.fracs, l.offFrac), l.offWhole,
                                 _mm512_set1_epi32(1));
}

inline void Add(int32_t* at, __m512i values) { _mm512_storeu_si512(at, _mm512_add_epi32(_mm512_loadu_si512(at), values)); }
}  // namespace

bool WideAvailable() { return __builtin_cpu_supports("avx512f"); }

uint64_t InterpolatedWide(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t gain,
                          int32_t* out) {
    Lanes16 l = LanesFor(pos, step, gain);
    for (uint32_t n = 0; n + Lanes <= frames; n += Lanes) {
        const int16_t* at = base + (pos >> 32);
        const __m512i index = Index(l);
        const __m512i s =
            _mm512_permutexvar_epi32(index, _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))));
        const __m512i next = _mm512_permutexvar_epi32(
            index, _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1))));
        const __m512i diff = _mm512_sub_epi32(next, s);
        const __m512i half = _mm512_srli_epi32(l.fracs, 1);
        const __m512i even = _mm512_srli_epi64(_mm512_mul_epi32(diff, half), 32);
        const __m512i odd = _mm512_mul_epi32(_mm512_srli_epi64(diff, 32), _mm512_srli_epi64(half, 32));
        const __m512i delta = _mm512_mask_blend_epi32(0xAAAA, even, odd);
        Add(out + n, _mm512_mullo_epi32(_mm512_add_epi32(s, _mm512_add_epi32(delta, delta)), l.gains));
        pos += step * Lanes;
        l.fracs = _mm512_add_epi32(l.fracs, l.blockFrac);
    }
    return pos;
}

uint64_t NearestGather(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t gain,
                       int32_t* out) {
    Lanes16 l = LanesFor(pos, step, gain);
    for (uint32_t n = 0; n + Lanes <= frames; n += Lanes) {
        const __m512i pairs = _mm512_i32gather_epi32(Index(l), base + (pos >> 32), 2);
        Add(out + n, _mm512_mullo_epi32(_mm512_srai_epi32(_mm512_slli_epi32(pairs, 16), 16), l.gains));
        pos += step * Lanes;
        l.fracs = _mm512_add_epi32(l.fracs, l.blockFrac);
    }
    return pos;
}
}  // namespace reference
