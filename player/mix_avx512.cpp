// Mixing sixteen frames at a time with AVX-512 (the foundation set), mono
// or stereo: interpolated voices by the AVX2 blocks' scheme at twice the
// width, for CPUs that run it at full width (nearest voices have their own
// file).
// Compiled with -mavx512f alone; only called after the CPU check.
#include "player/mix_vector.h"

#if VEXMOOR_VECTOR_MIX
#include "player/mix_lanes_avx512.h"

namespace {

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

namespace {
// The lanes for a step below one frame, built in registers: no stores
// and reloads, whose stall the set-up pays per voice and chunk. The
// zero-masked multiplies and shifts: the unmasked ones' undefined
// passthrough reads as uninitialised to the compiler here.
inline Lanes16 FractionLanesFor(uint64_t step2, uint32_t left, uint32_t right) {
    const __m512i k = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i step = _mm512_set1_epi32(static_cast<int32_t>(step2));
    const __m512i evenWhole = _mm512_maskz_srli_epi64(0xFF, _mm512_maskz_mul_epu32(0xFF, k, step), 32);
    const __m512i oddWhole = _mm512_maskz_mul_epu32(0xFF, _mm512_maskz_srli_epi64(0xFF, k, 32), step);
    Lanes16 lanes;
    lanes.offFrac = _mm512_mullo_epi32(k, step);
    lanes.offWhole = _mm512_mask_blend_epi32(0xAAAA, evenWhole, oddWhole);
    lanes.lefts = _mm512_set1_epi32(static_cast<int32_t>(left));
    lanes.pairGains = _mm512_mask_blend_epi32(0xAAAA, lanes.lefts, _mm512_set1_epi32(static_cast<int32_t>(right)));
    lanes.lowOrder = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    lanes.highOrder = _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    return lanes;
}
}  // namespace

template <bool Stereo, bool Store>
uint32_t MixWideBlocks(const int16_t* base, uint64_t& first, uint64_t step2, uint64_t lastIndex,
                       uint64_t loopFrames, uint32_t frames, uint32_t left, uint32_t right, int32_t* out) {
    if (frames < Lanes) return 0;
    // Lane offsets below 16 frames: step2 is below one frame.
    const Lanes16 lanes = FractionLanesFor(step2, left, right);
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

namespace {
// One voice of the blocks that mix several, as the AVX2 ones: each lane's
// fraction carried as its half (wrapped by an and: the shift and shuffle
// units are the busy ones), and once more in the even lanes for the odd
// lanes' products.
struct InsideLanes {
    __m512i offHalf;
    __m512i offWhole;
    __m512i blockHalf;
    __m512i halves;
    __m512i oddHalves;
    __m512i lefts;
    __m512i rights;
    const int16_t* base;
    uint64_t pos;
    uint64_t blockStep;
};

// The lanes' offsets k x step2 in registers (no stores and reloads: the
// set-up is paid per voice and chunk): the low halves of the products, and
// the high ones of the even and odd lanes' 64-bit products.
inline InsideLanes InsideLanesFor(const InsideVoice& voice) {
    const __m512i k = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i step = _mm512_set1_epi32(static_cast<int32_t>(voice.step2));
    const __m512i offFrac = _mm512_mullo_epi32(k, step);
    // The zero-masked shifts: the unmasked ones' undefined passthrough reads
    // as uninitialised to the compiler here.
    const __m512i evenWhole = _mm512_maskz_srli_epi64(0xFF, _mm512_maskz_mul_epu32(0xFF, k, step), 32);
    const __m512i oddWhole = _mm512_maskz_mul_epu32(0xFF, _mm512_maskz_srli_epi64(0xFF, k, 32), step);
    InsideLanes inside;
    inside.offHalf = _mm512_maskz_srli_epi32(0xFFFF, offFrac, 1);
    inside.offWhole = _mm512_mask_blend_epi32(0xAAAA, evenWhole, oddWhole);
    inside.blockStep = static_cast<uint64_t>(voice.step2) * Lanes;
    inside.blockHalf = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(inside.blockStep) >> 1));
    inside.halves = _mm512_maskz_srli_epi32(
        0xFFFF, _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(voice.pos))), offFrac), 1);
    inside.oddHalves = _mm512_maskz_srli_epi64(0xFF, inside.halves, 32);
    inside.lefts = _mm512_set1_epi32(static_cast<int32_t>(voice.left));
    inside.rights = _mm512_set1_epi32(static_cast<int32_t>(voice.right));
    inside.base = voice.base;
    inside.pos = voice.pos;
    return inside;
}

// One voice's sixteen values of the block, as Interpolate makes them (the
// high halves of the even and odd products taken by one two-source
// permute), and the voice moved on to the next block. OneWindow
// (OneWindowStep for sixteen lanes): every lane's next frame is in the
// window of its frame, one widening read serves both.
template <bool OneWindow>
inline __m512i InsideValues(InsideLanes& voice, __m512i highHalves) {
    const int16_t* at = voice.base + (voice.pos >> FracBits);
    const __m512i half = voice.halves;
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i index = _mm512_mask_add_epi32(voice.offWhole, _mm512_cmplt_epi32_mask(half, voice.offHalf),
                                                voice.offWhole, one);
    const __m512i window = Widen(at);
    const __m512i s = _mm512_permutexvar_epi32(index, window);
    const __m512i next = OneWindow ? _mm512_permutexvar_epi32(_mm512_add_epi32(index, one), window)
                                   : _mm512_permutexvar_epi32(index, Widen(at + 1));
    const __m512i diff = _mm512_sub_epi32(next, s);
    const __m512i even = _mm512_mul_epi32(diff, half);
    const __m512i odd = _mm512_mul_epi32(_mm512_srli_epi64(diff, 32), voice.oddHalves);
    const __m512i delta = _mm512_permutex2var_epi32(even, highHalves, odd);
    const __m512i mask = _mm512_set1_epi32(0x7FFFFFFF);
    voice.pos += voice.blockStep;
    voice.halves = _mm512_and_si512(_mm512_add_epi32(half, voice.blockHalf), mask);
    voice.oddHalves = _mm512_and_si512(_mm512_add_epi32(voice.oddHalves, voice.blockHalf), mask);
    return _mm512_add_epi32(s, _mm512_add_epi32(delta, delta));
}

// The first count (below sixteen) of the values into at, as Put.
template <bool Store>
inline void PutFirst(int32_t* at, __m512i values, uint32_t count) {
    const __mmask16 mask = static_cast<__mmask16>((1u << count) - 1);
    if (!Store) values = _mm512_add_epi32(_mm512_maskz_loadu_epi32(mask, at), values);
    _mm512_mask_storeu_epi32(at, mask, values);
}

template <bool Stereo, bool Store, int Voices, bool OneWindow>
void MixInsideVoices(InsideVoice* voices, uint32_t frames, int32_t* out) {
    InsideLanes lanes[Voices];
    for (int v = 0; v < Voices; ++v) lanes[v] = InsideLanesFor(voices[v]);
    // Lane 2i: the even product's high half (dword 2i + 1), lane 2i + 1 the
    // odd one's (dword 2i + 1 of the second source).
    const __m512i highHalves = _mm512_setr_epi32(1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15, 31);
    // Stereo: left and right sums in frame order, interleaved into frames
    // 0..7 and 8..15.
    const __m512i lowPairs = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i highPairs = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const uint32_t whole = frames / Lanes * Lanes;
    for (uint32_t n = 0; n < frames; n += Lanes) {
        __m512i sumLeft = _mm512_setzero_si512();
        __m512i sumRight = _mm512_setzero_si512();
#pragma GCC unroll 4
        for (int v = 0; v < Voices; ++v) {
            const __m512i value = InsideValues<OneWindow>(lanes[v], highHalves);
            sumLeft = _mm512_add_epi32(sumLeft, _mm512_mullo_epi32(value, lanes[v].lefts));
            if (Stereo) sumRight = _mm512_add_epi32(sumRight, _mm512_mullo_epi32(value, lanes[v].rights));
        }
        if (n == whole) {
            // The chunk's last frames, fewer than a block, as the frames of
            // a block cut short (its windows lie inside too), and the voices
            // moved on by them, not the block.
            const uint32_t part = frames - n;
            if (Stereo) {
                PutFirst<Store>(out + 2 * n, _mm512_permutex2var_epi32(sumLeft, lowPairs, sumRight), 2 * part);
                if (part > Lanes / 2)
                    PutFirst<Store>(out + 2 * n + Lanes, _mm512_permutex2var_epi32(sumLeft, highPairs, sumRight),
                                    2 * part - Lanes);
            } else {
                PutFirst<Store>(out + n, sumLeft, part);
            }
            for (int v = 0; v < Voices; ++v)
                lanes[v].pos -= lanes[v].blockStep - static_cast<uint64_t>(voices[v].step2) * part;
        } else if (Stereo) {
            Put<Store>(out + 2 * n, _mm512_permutex2var_epi32(sumLeft, lowPairs, sumRight));
            Put<Store>(out + 2 * n + Lanes, _mm512_permutex2var_epi32(sumLeft, highPairs, sumRight));
        } else {
            Put<Store>(out + n, sumLeft);
        }
    }
    for (int v = 0; v < Voices; ++v) voices[v].pos = lanes[v].pos;
}
}  // namespace

namespace {
template <bool Stereo, bool Store>
struct InsidePass {
    template <int Voices, bool OneWindow>
    static void Run(InsideVoice* voices, uint32_t frames, int32_t* out) {
        MixInsideVoices<Stereo, Store, Voices, OneWindow>(voices, frames, out);
    }
};
}  // namespace

template <bool Stereo, bool Store>
void MixInsideWide(InsideVoice* voices, uint32_t count, uint32_t frames, int32_t* out) {
    RunInsidePass<InsidePass<Stereo, Store>>(voices, count, Lanes, frames, out);
}

#define VEXMOOR_WIDE_BLOCKS(stereo, store)                                                                \
    template uint32_t MixWideBlocks<stereo, store>(const int16_t*, uint64_t&, uint64_t, uint64_t, uint64_t, \
                                                   uint32_t, uint32_t, uint32_t, int32_t*); \
    template void MixInsideWide<stereo, store>(InsideVoice*, uint32_t, uint32_t, int32_t*);
VEXMOOR_WIDE_BLOCKS(false, false)
VEXMOOR_WIDE_BLOCKS(true, false)
VEXMOOR_WIDE_BLOCKS(false, true)
VEXMOOR_WIDE_BLOCKS(true, true)
#undef VEXMOOR_WIDE_BLOCKS
#endif
