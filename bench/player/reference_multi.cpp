// Tight reference loops for the mixer's passes over four interpolated
// voices at once: each block's four voices summed in registers and added
// into a mono accumulator with one load and store, with no end test, no
// loop and no set-up per call beyond the lanes: AVX2 and AVX-512, each
// with the one-window read of steps the kind's (0.73) allows, each function
// compiled for its own instruction set; run only where the CPU has it.
#include <immintrin.h>

#include "bench/player/reference_loops.h"

namespace reference {
namespace {
constexpr int Voices = 4;

struct Avx2Voice {
    __m256i offHalf, offWhole, blockHalf, halves, oddHalves, pairBytes, gains;
};

__attribute__((target("avx2"))) Avx2Voice Avx2VoiceFor(uint64_t pos, uint64_t step, uint32_t gain) {
    alignas(32) uint32_t half[8], whole[8], first[8], bytes[8];
    for (int i = 0; i < 8; ++i) {
        const uint64_t offset = uint64_t(i) * step;
        half[i] = uint32_t(offset) >> 1;
        whole[i] = uint32_t(offset >> 32);
        first[i] = uint32_t(pos + offset) >> 1;
        bytes[i] = 2 * whole[i] * 0x01010101u + 0x03020100u;
    }
    Avx2Voice v;
    v.offHalf = _mm256_load_si256(reinterpret_cast<const __m256i*>(half));
    v.offWhole = _mm256_load_si256(reinterpret_cast<const __m256i*>(whole));
    v.blockHalf = _mm256_set1_epi32(int32_t(uint32_t(step * 8) >> 1));
    v.halves = _mm256_load_si256(reinterpret_cast<const __m256i*>(first));
    v.oddHalves = _mm256_srli_epi64(v.halves, 32);
    v.pairBytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
    v.gains = _mm256_set1_epi32(int32_t(gain));
    return v;
}

struct WideVoice {
    __m512i offHalf, offWhole, blockHalf, halves, oddHalves, gains;
};

__attribute__((target("avx512f"))) WideVoice WideVoiceFor(uint64_t pos, uint64_t step, uint32_t gain) {
    alignas(64) uint32_t half[16], whole[16], first[16];
    for (int i = 0; i < 16; ++i) {
        const uint64_t offset = uint64_t(i) * step;
        half[i] = uint32_t(offset) >> 1;
        whole[i] = uint32_t(offset >> 32);
        first[i] = uint32_t(pos + offset) >> 1;
    }
    WideVoice v;
    v.offHalf = _mm512_load_si512(half);
    v.offWhole = _mm512_load_si512(whole);
    v.blockHalf = _mm512_set1_epi32(int32_t(uint32_t(step * 16) >> 1));
    v.halves = _mm512_load_si512(first);
    v.oddHalves = _mm512_maskz_srli_epi64(0xFF, v.halves, 32);
    v.gains = _mm512_set1_epi32(int32_t(gain));
    return v;
}
}  // namespace

__attribute__((target("avx2"))) void InterpolatedFour(const int16_t* base, uint64_t* pos, uint64_t step,
                                                      uint32_t frames, const uint32_t* gains, int32_t* out) {
    Avx2Voice v[Voices];
    uint64_t at[Voices];  // kept in registers, not through pos
    for (int k = 0; k < Voices; ++k) {
        at[k] = pos[k] & ~uint64_t(1);
        v[k] = Avx2VoiceFor(at[k], step & ~uint64_t(1), gains[k]);
    }
    const uint64_t blockStep = (step & ~uint64_t(1)) * 8;
    const __m256i mask = _mm256_set1_epi32(0x7FFFFFFF);
    for (uint32_t n = 0; n + 8 <= frames; n += 8) {
        __m256i sum = _mm256_setzero_si256();
#pragma GCC unroll 4
        for (int k = 0; k < Voices; ++k) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + (at[k] >> 32)));
            const __m256i carried = _mm256_cmpgt_epi32(v[k].offHalf, v[k].halves);
            const __m256i bytes = _mm256_add_epi32(v[k].pairBytes, _mm256_and_si256(carried, _mm256_set1_epi32(0x02020202)));
            const __m256i pairs = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(raw), bytes);
            const __m256i s = _mm256_madd_epi16(pairs, _mm256_set1_epi32(1));
            const __m256i diff = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x0001FFFF));
            const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(diff, v[k].halves), 32);
            const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(diff, 32), v[k].oddHalves);
            const __m256i delta = _mm256_blend_epi32(even, odd, 0xAA);
            sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_add_epi32(s, _mm256_add_epi32(delta, delta)), v[k].gains));
            v[k].halves = _mm256_and_si256(_mm256_add_epi32(v[k].halves, v[k].blockHalf), mask);
            v[k].oddHalves = _mm256_and_si256(_mm256_add_epi32(v[k].oddHalves, v[k].blockHalf), mask);
            at[k] += blockStep;
        }
        __m256i* dest = reinterpret_cast<__m256i*>(out + n);
        _mm256_storeu_si256(dest, _mm256_add_epi32(_mm256_loadu_si256(dest), sum));
    }
    for (int k = 0; k < Voices; ++k) pos[k] = at[k];
}

__attribute__((target("avx512f"))) void InterpolatedFourWide(const int16_t* base, uint64_t* pos, uint64_t step,
                                                             uint32_t frames, const uint32_t* gains, int32_t* out) {
    WideVoice v[Voices];
    uint64_t at[Voices];  // kept in registers, not through pos
    for (int k = 0; k < Voices; ++k) {
        at[k] = pos[k] & ~uint64_t(1);
        v[k] = WideVoiceFor(at[k], step & ~uint64_t(1), gains[k]);
    }
    const uint64_t blockStep = (step & ~uint64_t(1)) * 16;
    const __m512i highHalves = _mm512_setr_epi32(1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15, 31);
    const __m512i mask = _mm512_set1_epi32(0x7FFFFFFF);
    for (uint32_t n = 0; n + 16 <= frames; n += 16) {
        __m512i sum = _mm512_setzero_si512();
#pragma GCC unroll 4
        for (int k = 0; k < Voices; ++k) {
            const int16_t* from = base + (at[k] >> 32);
            const __m512i one = _mm512_set1_epi32(1);
            const __m512i index = _mm512_mask_add_epi32(
                v[k].offWhole, _mm512_cmplt_epi32_mask(v[k].halves, v[k].offHalf), v[k].offWhole, one);
            const __m512i window = _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
            const __m512i s = _mm512_permutexvar_epi32(index, window);
            const __m512i diff = _mm512_sub_epi32(_mm512_permutexvar_epi32(_mm512_add_epi32(index, one), window), s);
            const __m512i even = _mm512_mul_epi32(diff, v[k].halves);
            const __m512i odd = _mm512_mul_epi32(_mm512_srli_epi64(diff, 32), v[k].oddHalves);
            const __m512i delta = _mm512_permutex2var_epi32(even, highHalves, odd);
            sum = _mm512_add_epi32(sum, _mm512_mullo_epi32(_mm512_add_epi32(s, _mm512_add_epi32(delta, delta)), v[k].gains));
            v[k].halves = _mm512_and_si512(_mm512_add_epi32(v[k].halves, v[k].blockHalf), mask);
            v[k].oddHalves = _mm512_and_si512(_mm512_add_epi32(v[k].oddHalves, v[k].blockHalf), mask);
            at[k] += blockStep;
        }
        _mm512_storeu_si512(out + n, _mm512_add_epi32(_mm512_loadu_si512(out + n), sum));
    }
    for (int k = 0; k < Voices; ++k) pos[k] = at[k];
}
}  // namespace reference
