// Compiled with -mavx512f alone; run only where the CPU has it.
#include <immintrin.h>

#include "bench/player/reference_loops.h"

namespace reference {
namespace {
constexpr int Lanes = 16;

// Lane i's fraction and whole offset of i x step; the fractions carry from
// block to block in a register. Stereo spreads each frame's value over a
// left and a right lane (frames 0..7, then 8..15) times gains in pairs.
struct Lanes16 {
    __m512i offFrac, offWhole, blockFrac, fracs, lefts, pairGains;
};
Lanes16 LanesFor(uint64_t pos, uint64_t step, uint32_t left, uint32_t right) {
    alignas(64) uint32_t frac[Lanes], whole[Lanes], first[Lanes];
    for (int i = 0; i < Lanes; ++i) {
        const uint64_t offset = uint64_t(i) * step;
        frac[i] = uint32_t(offset);
        whole[i] = uint32_t(offset >> 32);
        first[i] = uint32_t(pos + offset);
    }
    const __m512i lefts = _mm512_set1_epi32(int32_t(left));
    return {_mm512_load_si512(frac),  _mm512_load_si512(whole), _mm512_set1_epi32(int32_t(uint32_t(step * Lanes))),
            _mm512_load_si512(first), lefts, _mm512_mask_blend_epi32(0xAAAA, lefts, _mm512_set1_epi32(int32_t(right)))};
}

inline __m512i Index(const Lanes16& l) {
    return _mm512_mask_add_epi32(l.offWhole, _mm512_cmplt_epu32_mask(l.fracs, l.offFrac), l.offWhole,
                                 _mm512_set1_epi32(1));
}

inline void Add(int32_t* at, __m512i values) { _mm512_storeu_si512(at, _mm512_add_epi32(_mm512_loadu_si512(at), values)); }

template <bool Stereo>
inline void Put(const Lanes16& l, __m512i s, int32_t* out) {
    if (!Stereo) return Add(out, _mm512_mullo_epi32(s, l.lefts));
    const __m512i low = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const __m512i high = _mm512_add_epi32(low, _mm512_set1_epi32(8));
    Add(out, _mm512_mullo_epi32(_mm512_permutexvar_epi32(low, s), l.pairGains));
    Add(out + Lanes, _mm512_mullo_epi32(_mm512_permutexvar_epi32(high, s), l.pairGains));
}

inline __m512i Widen(const int16_t* at) {
    return _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}
}  // namespace

bool WideAvailable() { return __builtin_cpu_supports("avx512f"); }

template <bool Stereo>
uint64_t InterpolatedWide(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                          uint32_t right, int32_t* out) {
    Lanes16 l = LanesFor(pos, step, left, right);
    for (uint32_t n = 0; n + Lanes <= frames; n += Lanes) {
        const int16_t* at = base + (pos >> 32);
        const __m512i index = Index(l);
        const __m512i s = _mm512_permutexvar_epi32(index, Widen(at));
        const __m512i next = _mm512_permutexvar_epi32(index, Widen(at + 1));
        const __m512i diff = _mm512_sub_epi32(next, s);
        const __m512i half = _mm512_srli_epi32(l.fracs, 1);
        const __m512i even = _mm512_srli_epi64(_mm512_mul_epi32(diff, half), 32);
        const __m512i odd = _mm512_mul_epi32(_mm512_srli_epi64(diff, 32), _mm512_srli_epi64(half, 32));
        const __m512i delta = _mm512_mask_blend_epi32(0xAAAA, even, odd);
        Put<Stereo>(l, _mm512_add_epi32(s, _mm512_add_epi32(delta, delta)), out + (Stereo ? 2 * n : n));
        pos += step * Lanes;
        l.fracs = _mm512_add_epi32(l.fracs, l.blockFrac);
    }
    return pos;
}

template <bool Stereo, int Frames>
uint64_t NearestWide(const int16_t* base, uint64_t pos, uint64_t step, uint32_t frames, uint32_t left,
                     uint32_t right, int32_t* out) {
    Lanes16 l = LanesFor(pos, step, left, right);
    const __m512i one = _mm512_set1_epi32(1);
    for (uint32_t n = 0; n + Lanes <= frames; n += Lanes) {
        const int16_t* at = base + (pos >> 32);
        const __m512i index = Index(l);
        __m512i s;
        if (Frames == 0) {
            s = _mm512_srai_epi32(_mm512_slli_epi32(_mm512_i32gather_epi32(index, at, 2), 16), 16);
        } else if (Frames == 32) {
            s = _mm512_permutex2var_epi32(Widen(at), index, Widen(at + 16));
        } else {
            const __m512i pair = _mm512_srli_epi32(index, 1);
            __m512i pairs = _mm512_permutex2var_epi32(_mm512_loadu_si512(at), pair, _mm512_loadu_si512(at + 32));
            if (Frames == 128)
                pairs = _mm512_mask_blend_epi32(
                    _mm512_test_epi32_mask(pair, _mm512_set1_epi32(32)), pairs,
                    _mm512_permutex2var_epi32(_mm512_loadu_si512(at + 64), pair, _mm512_loadu_si512(at + 96)));
            s = _mm512_srai_epi32(_mm512_mask_slli_epi32(pairs, _mm512_testn_epi32_mask(index, one), pairs, 16), 16);
        }
        Put<Stereo>(l, s, out + (Stereo ? 2 * n : n));
        pos += step * Lanes;
        l.fracs = _mm512_add_epi32(l.fracs, l.blockFrac);
    }
    return pos;
}

#define REFERENCE_WIDE_LOOPS(stereo)                                                                         \
    template uint64_t InterpolatedWide<stereo>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t,          \
                                               uint32_t, int32_t*);                                          \
    template uint64_t NearestWide<stereo, 0>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t,  \
                                             int32_t*);                                                      \
    template uint64_t NearestWide<stereo, 32>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, \
                                              int32_t*);                                                     \
    template uint64_t NearestWide<stereo, 64>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, \
                                              int32_t*);                                                     \
    template uint64_t NearestWide<stereo, 128>(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t,         \
                                               uint32_t, int32_t*);
REFERENCE_WIDE_LOOPS(false)
REFERENCE_WIDE_LOOPS(true)
#undef REFERENCE_WIDE_LOOPS
}  // namespace reference
