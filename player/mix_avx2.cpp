// Mixing eight frames at a time with AVX2, mono or stereo: interpolated
// voices and the conversions (nearest voices have their own file).
// Compiled with -mavx2 alone; only called after the CPU check. Each lane
// takes its frame's whole index as an offset from the block's first frame
// (below eight) and its 32-bit fraction; windows of eight samples and
// permutes replace a gather.
#include "player/mix_vector.h"

#if VEXMOOR_VECTOR_MIX
#include <immintrin.h>

#include "player/mix_lanes_avx2.h"

namespace {
// Eight frames from each lane's frame s, the next frame and the fraction
// (sign bit flipped).
template <bool Stereo, bool Store>
inline void MixLanes(const Lanes8& lanes, __m256i s, __m256i next, __m256i fracSigned, int32_t* out) {
    // (next - s) x (frac >> 1), floored to 2^-32, doubled: the high 32
    // bits of each signed 64-bit product are exactly the floored quotient.
    const __m256i diff = _mm256_sub_epi32(next, s);
    const __m256i half = _mm256_srli_epi32(_mm256_xor_si256(fracSigned, SignBits()), 1);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(diff, half), 32);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(diff, 32), _mm256_srli_epi64(half, 32));
    const __m256i delta = _mm256_blend_epi32(even, odd, 0xAA);
    PutFrames<Stereo, Store>(lanes, _mm256_add_epi32(s, _mm256_add_epi32(delta, delta)), out);
}

// One block of eight interpolated frames inside the sample: both windows
// from the block's first whole frame.
template <bool Stereo, bool Store>
inline void InsideBlock(const Lanes8& lanes, const int16_t* at, __m256i fracSigned, int32_t* out) {
    const __m256i index = LaneIndex(lanes, fracSigned);
    MixLanes<Stereo, Store>(lanes, _mm256_permutevar8x32_epi32(Widen(at), index),
                            _mm256_permutevar8x32_epi32(Widen(at + 1), index), fracSigned, out);
}
}  // namespace

namespace {
// LanesFor's lanes for a step below one frame, built in registers: no
// stores and reloads, whose stall the set-up pays per voice and chunk.
template <bool Stereo>
inline Lanes8 FractionLanesFor(uint64_t step2, uint32_t left, uint32_t right) {
    const __m256i k = Stereo ? _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7) : _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i step = _mm256_set1_epi32(static_cast<int32_t>(step2));
    const __m256i evenWhole = _mm256_srli_epi64(_mm256_mul_epu32(k, step), 32);
    const __m256i oddWhole = _mm256_mul_epu32(_mm256_srli_epi64(k, 32), step);
    Lanes8 lanes;
    lanes.offFracSigned = _mm256_xor_si256(_mm256_mullo_epi32(k, step), SignBits());
    lanes.offWhole = _mm256_blend_epi32(evenWhole, oddWhole, 0xAA);
    lanes.blockFrac = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step2 * Lanes)));
    lanes.lefts = _mm256_set1_epi32(static_cast<int32_t>(left));
    lanes.rights = _mm256_set1_epi32(static_cast<int32_t>(right));
    return lanes;
}
}  // namespace

namespace {
// One voice of the blocks that mix several. Positions are even, so each
// lane's fraction is carried as its half (31 bits, wrapped by an and: the
// shift units are the busy ones), which compares signed with the half of
// the lane's offset to tell the carry into the whole part, with no sign
// flips, and is what the products read. The odd lanes' halves are carried
// a second time in the even lanes, where the 32 x 32-bit products read them.
struct InsideLanes {
    __m256i offHalf;
    __m256i offWhole;
    __m256i blockHalf;
    __m256i halves;
    __m256i oddHalves;
    __m256i lefts;
    __m256i rights;
    // OneWindow: the window's bytes of each lane's frame and the next
    // (samples k and k + 1: bytes 2k to 2k + 3) before a carry.
    __m256i pairBytes;
    const int16_t* at;
    uint64_t pos;  // from at, whole frames and fraction
    uint64_t blockStep;
};

// The lanes' offsets k x step2 in registers (no stores and reloads: the
// set-up is paid per voice and chunk), k in LanesFor's order.
template <bool Stereo>
inline InsideLanes InsideLanesFor(const InsideVoice& voice) {
    const __m256i k = Stereo ? _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7) : _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i step = _mm256_set1_epi32(static_cast<int32_t>(voice.step2));
    const __m256i offFrac = _mm256_mullo_epi32(k, step);
    const __m256i evenWhole = _mm256_srli_epi64(_mm256_mul_epu32(k, step), 32);
    const __m256i oddWhole = _mm256_mul_epu32(_mm256_srli_epi64(k, 32), step);
    InsideLanes inside;
    inside.offHalf = _mm256_srli_epi32(offFrac, 1);
    inside.offWhole = _mm256_blend_epi32(evenWhole, oddWhole, 0xAA);
    inside.blockStep = static_cast<uint64_t>(voice.step2) * Lanes;
    inside.blockHalf = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(inside.blockStep) >> 1));
    inside.halves = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(voice.pos))), offFrac), 1);
    inside.oddHalves = _mm256_srli_epi64(inside.halves, 32);
    inside.lefts = _mm256_set1_epi32(static_cast<int32_t>(voice.left));
    inside.rights = _mm256_set1_epi32(static_cast<int32_t>(voice.right));
    const __m256i twice = _mm256_add_epi32(inside.offWhole, inside.offWhole);
    inside.pairBytes = _mm256_add_epi32(_mm256_mullo_epi32(twice, _mm256_set1_epi32(0x01010101)),
                                        _mm256_set1_epi32(0x03020100));
    inside.at = voice.base;
    inside.pos = voice.pos;
    return inside;
}

// One voice's eight interpolated values of the block, as MixLanes makes
// them, and the voice moved on to the next block. OneWindow
// (OneWindowStep): each lane's frame and the next lie in the eight samples
// from the block's first whole frame, read into both halves at once, so
// that one byte shuffle gives every lane its two samples and two
// multiply-adds of the pair give the first and the difference, exactly,
// without the widening reads and permutes that load the shuffle units.
template <bool OneWindow>
inline __m256i InsideValues(InsideLanes& voice) {
    const int16_t* at = voice.at + (voice.pos >> FracBits);
    const __m256i half = voice.halves;
    const __m256i carried = _mm256_cmpgt_epi32(voice.offHalf, half);
    __m256i s, diff;
    if (OneWindow) {
        const __m256i window = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        const __m256i bytes = _mm256_add_epi32(voice.pairBytes, _mm256_and_si256(carried, _mm256_set1_epi32(0x02020202)));
        const __m256i pairs = _mm256_shuffle_epi8(window, bytes);
        s = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00000001));
        diff = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x0001FFFF));
    } else {
        const __m256i index = _mm256_sub_epi32(voice.offWhole, carried);
        s = _mm256_permutevar8x32_epi32(Widen(at), index);
        diff = _mm256_sub_epi32(_mm256_permutevar8x32_epi32(Widen(at + 1), index), s);
    }
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(diff, half), 32);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(diff, 32), voice.oddHalves);
    const __m256i delta = _mm256_blend_epi32(even, odd, 0xAA);
    voice.pos += voice.blockStep;
    const __m256i mask = _mm256_set1_epi32(0x7FFFFFFF);
    voice.halves = _mm256_and_si256(_mm256_add_epi32(half, voice.blockHalf), mask);
    voice.oddHalves = _mm256_and_si256(_mm256_add_epi32(voice.oddHalves, voice.blockHalf), mask);
    return _mm256_add_epi32(s, _mm256_add_epi32(delta, delta));
}

// The first count (below eight) of the values into at, as Put.
template <bool Store>
inline void PutFirst(int32_t* at, __m256i values, int count) {
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    if (!Store) values = _mm256_add_epi32(_mm256_maskload_epi32(at, mask), values);
    _mm256_maskstore_epi32(at, mask, values);
}

// The chunk's last frames, fewer than a block, as the frames of a block
// cut short: the block's windows lie inside too.
template <bool Stereo, bool Store>
inline void PutPart(int32_t* at, __m256i sumLeft, __m256i sumRight, int frames) {
    if (Stereo) {
        PutFirst<Store>(at, _mm256_unpacklo_epi32(sumLeft, sumRight), 2 * frames);
        if (frames > Lanes / 2) PutFirst<Store>(at + Lanes, _mm256_unpackhi_epi32(sumLeft, sumRight), 2 * frames - Lanes);
    } else {
        PutFirst<Store>(at, sumLeft, frames);
    }
}

template <bool Stereo, bool Store, int Voices, bool OneWindow>
void MixInsideVoices(InsideVoice* voices, uint32_t frames, int32_t* out) {
    InsideLanes lanes[Voices];
    for (int v = 0; v < Voices; ++v) lanes[v] = InsideLanesFor<Stereo>(voices[v]);
    const uint32_t whole = frames / Lanes * Lanes;
    for (uint32_t n = 0; n < frames; n += Lanes) {
        // Left and right sums in lane order; stereo lanes hold frames
        // 0 1 4 5 | 2 3 6 7, so one interleave per half gives frame order.
        __m256i sumLeft = _mm256_setzero_si256();
        __m256i sumRight = _mm256_setzero_si256();
#pragma GCC unroll 4
        for (int v = 0; v < Voices; ++v) {
            const __m256i value = InsideValues<OneWindow>(lanes[v]);
            sumLeft = _mm256_add_epi32(sumLeft, _mm256_mullo_epi32(value, lanes[v].lefts));
            if (Stereo) sumRight = _mm256_add_epi32(sumRight, _mm256_mullo_epi32(value, lanes[v].rights));
        }
        if (n == whole) {
            PutPart<Stereo, Store>(out + (Stereo ? 2 * n : n), sumLeft, sumRight, static_cast<int>(frames - n));
            // The voices moved on by the frames mixed, not the block.
            for (int v = 0; v < Voices; ++v)
                lanes[v].pos -= lanes[v].blockStep - static_cast<uint64_t>(voices[v].step2) * (frames - n);
        } else if (Stereo) {
            Put<Store>(out + 2 * n, _mm256_unpacklo_epi32(sumLeft, sumRight));
            Put<Store>(out + 2 * n + Lanes, _mm256_unpackhi_epi32(sumLeft, sumRight));
        } else {
            Put<Store>(out + n, sumLeft);
        }
    }
    for (int v = 0; v < Voices; ++v) voices[v].pos = lanes[v].pos;
}
}  // namespace

namespace {
// A short loop's frames repeated from its first, RepeatFrames in all or
// more, and the windows of a block past them: blocks read straight through
// and wrap by a whole number of loop lengths, instead of reading across
// the loop's end from two windows every block or two.
constexpr uint64_t ShortLoopFrames = 32;  // loops below this are repeated
constexpr uint64_t RepeatFrames = 32;
// The stores' end: the last repeat starts before span + 16, a loop length
// (span at most RepeatFrames + loopFrames - 1) before it ends.
constexpr uint64_t RepeatedSize = RepeatFrames + 2 * ShortLoopFrames + Lanes;

// Whole blocks of a voice read from repeated frames (span of them, then
// a block's windows), as InsideBlock's, from below span; wraps by
// span. OneWindow: InsideValues' one-window read, where the step allows it.
template <bool Stereo, bool Store, bool OneWindow>
uint32_t RepeatedBlocks(InsideLanes& lanes, uint64_t span, uint32_t frames, int32_t* out) {
    uint32_t n = 0;
    // Each block starts below span: its windows end by span + 8.
    for (; n + Lanes <= frames; n += Lanes) {
        PutFrames<Stereo, Store>(lanes, InsideValues<OneWindow>(lanes), out + (Stereo ? 2 * n : n));
        if ((lanes.pos >> FracBits) >= span) lanes.pos -= span << FracBits;
    }
    return n;
}

// Whole blocks of a voice at first, inside a loop of LoopedBlockFrames to
// ShortLoopFrames - 1 frames ending at lastIndex (frames: two blocks or
// more, which pay for the repeats), as MixBlocksAvx2's.
template <bool Stereo, bool Store>
uint32_t ShortLoopBlocks(const int16_t* base, uint64_t& first, uint64_t step2, uint64_t lastIndex,
                         uint64_t loopFrames, uint32_t frames, uint32_t left, uint32_t right, int32_t* out) {
    const uint64_t loopStart = lastIndex - loopFrames;
    // span: the repeats' length, a whole number of loops of RepeatFrames or
    // more; the frame at r in them is the loop's r modulo its length. The
    // loop in pieces of eight (the last one ending at its end), stored a
    // loop length apart, covers every repeat with stores alone: no reload of
    // what was just stored.
    const uint64_t span = (RepeatFrames + loopFrames - 1) / loopFrames * loopFrames;
    alignas(32) int16_t repeated[RepeatedSize];
    constexpr uint32_t MaxPieces = (ShortLoopFrames + Lanes - 1) / Lanes;
    const uint32_t pieces = static_cast<uint32_t>((loopFrames + Lanes - 1) / Lanes);
    uint64_t pieceAt[MaxPieces];
    __m128i piece[MaxPieces];
    for (uint32_t k = 0; k < pieces; ++k) {
        pieceAt[k] = k + 1 < pieces ? k * Lanes : loopFrames - Lanes;
        piece[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + loopStart + pieceAt[k]));
    }
    for (uint64_t at = 0; at < span + Lanes + 1; at += loopFrames)
        for (uint32_t k = 0; k < pieces; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(repeated + at + pieceAt[k]), piece[k]);
    InsideLanes lanes = InsideLanesFor<Stereo>(InsideVoice{repeated, first - (loopStart << FracBits),
                                                           static_cast<uint32_t>(step2), left, right});
    const uint32_t n = OneWindowStep(static_cast<uint32_t>(step2), Lanes)
                           ? RepeatedBlocks<Stereo, Store, true>(lanes, span, frames, out)
                           : RepeatedBlocks<Stereo, Store, false>(lanes, span, frames, out);
    const uint64_t r = lanes.pos;
    first = ((loopStart + (r >> FracBits) % loopFrames) << FracBits) | static_cast<uint32_t>(r);
    return n;
}
}  // namespace

template <bool Stereo, bool Store>
uint32_t MixBlocksAvx2(const int16_t* base, uint64_t& first, uint64_t step2, uint64_t lastIndex,
                       uint64_t loopFrames, uint32_t frames, uint32_t left, uint32_t right, int32_t* out) {
    if (frames < Lanes) return 0;
    if (loopFrames != 0 && loopFrames < ShortLoopFrames && frames >= 2 * Lanes &&
        (first >> FracBits) >= lastIndex - loopFrames)
        return ShortLoopBlocks<Stereo, Store>(base, first, step2, lastIndex, loopFrames, frames, left, right, out);
    const Lanes8 lanes = FractionLanesFor<Stereo>(step2, left, right);
    const uint64_t blockStep = step2 * Lanes;
    const uint64_t wrap = loopFrames << FracBits;
    constexpr uint32_t Width = Stereo ? 2 * Lanes : Lanes;  // accumulator values per block
    uint32_t n = 0;
    uint64_t pos = first;
    __m256i fracs = FirstFracs(lanes, pos);
    // Two blocks per test while both lie inside the sample: a block moves
    // on by less than eight frames, so the second one's windows end by
    // whole + 16, the guard at the latest.
    while (n + 2 * Lanes <= frames && (pos >> FracBits) + 2 * Lanes <= lastIndex) {
        int32_t* to = out + (Stereo ? 2 * n : n);
        InsideBlock<Stereo, Store>(lanes, base + (pos >> FracBits), fracs, to);
        pos += blockStep;
        fracs = _mm256_add_epi32(fracs, lanes.blockFrac);
        InsideBlock<Stereo, Store>(lanes, base + (pos >> FracBits), fracs, to + Width);
        pos += blockStep;
        fracs = _mm256_add_epi32(fracs, lanes.blockFrac);
        n += 2 * Lanes;
        // The frames moved on by less than sixteen: at most onto the end.
        if ((pos >> FracBits) >= lastIndex) pos -= wrap;
    }
    // A block over the loop's end reads its frames before the end from the
    // last eight, and frames from the end on from the loop's first eight, one
    // loop length back, as the plain loop's wrap does (the guard sample is
    // the loop's first frame). Both windows lie inside a loop of eight or more.
    __m256i tail = _mm256_setzero_si256();
    __m256i head = _mm256_setzero_si256();
    if (loopFrames != 0) {
        tail = Widen(base + lastIndex - Lanes);
        head = Widen(base + lastIndex - loopFrames);
    }
    const __m256i one = _mm256_set1_epi32(1);
    for (; n + Lanes <= frames; n += Lanes) {
        const uint64_t whole = pos >> FracBits;
        int32_t* to = out + (Stereo ? 2 * n : n);
        if (whole + Lanes <= lastIndex) {  // the second window ends at whole + 8
            InsideBlock<Stereo, Store>(lanes, base + whole, fracs, to);
        } else if (loopFrames == 0) {
            break;
        } else {
            // Frames left before the end: 1..7. A lane's frame before it is
            // in the tail at index + 8 - left, from it on in the head at
            // index - left: the same index modulo 8.
            const __m256i index = LaneIndex(lanes, fracs);
            const __m256i before = _mm256_set1_epi32(static_cast<int32_t>(lastIndex - whole));
            const __m256i at = _mm256_sub_epi32(index, before);
            const __m256i atNext = _mm256_add_epi32(at, one);
            const __m256i s = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(head, at),
                                                 _mm256_permutevar8x32_epi32(tail, at),
                                                 _mm256_cmpgt_epi32(before, index));
            const __m256i next = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(head, atNext),
                                                    _mm256_permutevar8x32_epi32(tail, atNext),
                                                    _mm256_cmpgt_epi32(before, _mm256_add_epi32(index, one)));
            MixLanes<Stereo, Store>(lanes, s, next, fracs, to);
        }
        pos += blockStep;
        fracs = _mm256_add_epi32(fracs, lanes.blockFrac);
        if ((pos >> FracBits) >= lastIndex) pos -= wrap;
    }
    first = pos;
    return n;
}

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
void MixInsideAvx2(InsideVoice* voices, uint32_t count, uint32_t frames, int32_t* out) {
    RunInsidePass<InsidePass<Stereo, Store>>(voices, count, Lanes, frames, out);
}

namespace {
// The level watch's running extremes over the blocks converted.
struct Extremes {
    __m256i high = _mm256_set1_epi32(INT32_MIN);
    __m256i low = _mm256_set1_epi32(INT32_MAX);
    template <bool Watch>
    void Take(__m256i v) {
        if (!Watch) return;
        high = _mm256_max_epi32(high, v);
        low = _mm256_min_epi32(low, v);
    }
};

// Adds the extremes of values[0, blocks) to levels, and the values there at
// or above top or below -top; most chunks reach neither end, so only those
// that do are counted, in a second pass.
void AddLevels(const Extremes& extremes, const int32_t* values, uint32_t blocks, int32_t top, MixLevels& levels) {
    alignas(32) int32_t lanes[2][Lanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), extremes.high);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), extremes.low);
    int32_t chunkHigh = INT32_MIN, chunkLow = INT32_MAX;
    for (int k = 0; k < Lanes; ++k) {
        if (lanes[0][k] > chunkHigh) chunkHigh = lanes[0][k];
        if (lanes[1][k] < chunkLow) chunkLow = lanes[1][k];
    }
    if (chunkHigh > levels.high) levels.high = chunkHigh;
    if (chunkLow < levels.low) levels.low = chunkLow;
    if (blocks == 0 || (chunkHigh < top && chunkLow >= -top)) return;
    const __m256i above = _mm256_set1_epi32(top - 1);
    const __m256i below = _mm256_set1_epi32(-top);
    __m256i counts = _mm256_setzero_si256();  // minus the full-scale values per lane
    for (uint32_t i = 0; i < blocks; i += Lanes) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i));
        counts = _mm256_add_epi32(counts, _mm256_or_si256(_mm256_cmpgt_epi32(v, above), _mm256_cmpgt_epi32(below, v)));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), counts);
    for (int k = 0; k < Lanes; ++k) levels.fullScale += static_cast<uint32_t>(-lanes[0][k]);
}

inline __m256i Load8(const int32_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

// Saturating packs clip exactly as the plain conversion's comparisons: to
// int16, then (8-bit) from int16 to int8. They pack within 128-bit halves;
// the permutes restore the order. Watch: the level watch in the same pass.
template <bool Watch>
uint32_t Convert16Blocks(const int32_t* values, uint32_t count, uint8_t* out, MixLevels* levels) {
    constexpr uint32_t Block = 16;
    Extremes extremes;
    uint32_t i = 0;
    for (; i + Block <= count; i += Block) {
        const __m256i a = Load8(values + i);
        const __m256i b = Load8(values + i + 8);
        extremes.Take<Watch>(a);
        extremes.Take<Watch>(b);
        const __m256i packed = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(_mm256_srai_epi32(a, Output16Shift), _mm256_srai_epi32(b, Output16Shift)), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), packed);
    }
    if (Watch) AddLevels(extremes, values, i, FullScale16, *levels);
    return i;
}

template <bool Watch>
uint32_t Convert8Blocks(const int32_t* values, uint32_t count, uint8_t* out, MixLevels* levels) {
    constexpr uint32_t Block = 32;
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(Unsigned8Bias));
    Extremes extremes;
    uint32_t i = 0;
    for (; i + Block <= count; i += Block) {
        __m256i v[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i raw = Load8(values + i + 8 * k);
            extremes.Take<Watch>(raw);
            v[k] = _mm256_srai_epi32(raw, Output8Shift);
        }
        const __m256i words = _mm256_packs_epi16(_mm256_packs_epi32(v[0], v[1]), _mm256_packs_epi32(v[2], v[3]));
        const __m256i bytes = _mm256_xor_si256(_mm256_permutevar8x32_epi32(words, order), bias);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
    }
    if (Watch) AddLevels(extremes, values, i, FullScale8, *levels);
    return i;
}
}  // namespace

uint32_t Convert16Avx2(const int32_t* values, uint32_t count, uint8_t* out, MixLevels* levels) {
    return levels ? Convert16Blocks<true>(values, count, out, levels) : Convert16Blocks<false>(values, count, out, levels);
}

uint32_t Convert8Avx2(const int32_t* values, uint32_t count, uint8_t* out, MixLevels* levels) {
    return levels ? Convert8Blocks<true>(values, count, out, levels) : Convert8Blocks<false>(values, count, out, levels);
}

#define VEXMOOR_BLOCKS(stereo, store)                                                                     \
    template uint32_t MixBlocksAvx2<stereo, store>(const int16_t*, uint64_t&, uint64_t, uint64_t, uint64_t, \
                                                   uint32_t, uint32_t, uint32_t, int32_t*); \
    template void MixInsideAvx2<stereo, store>(InsideVoice*, uint32_t, uint32_t, int32_t*);
VEXMOOR_BLOCKS(false, false)
VEXMOOR_BLOCKS(true, false)
VEXMOOR_BLOCKS(false, true)
VEXMOOR_BLOCKS(true, true)
#undef VEXMOOR_BLOCKS
#endif
