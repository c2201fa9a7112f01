// The software mixer: each active voice is resampled into the accumulator
// by one of the sixteen routines of MixRoutines (or moved on by one of the
// two of SilentRoutines), the chunk is converted to the stream's format,
// and the sequencer ticks every SamplesPerTick frames.
#include <cstring>

#include "player/mix_plain.h"
#include "player/mix_vector.h"
#include "player/records.h"
#include "player/render.h"

uint32_t TickSamplesLeft;

namespace {

// Mixes frames of a voice into out (nothing for a silent routine); false
// when the voice reached the end of a sample without a loop.
using MixRoutine = bool (*)(Voice& voice, uint32_t frames, int32_t* out);

// How a routine runs the frames between end tests.
enum class Run {
    Plain,   // frame by frame
    Vector,  // the vector blocks first, the rest plain
    Silent,  // a voice of gain 0: the position advances in closed form, nothing is mixed
};

// The position after frames (at least 1) of frame by frame advance, without
// an end test between: interpolated frames clear the low bit before adding.
template <bool Interpolate>
inline uint64_t Advance(uint64_t pos, uint64_t step, uint64_t frames) {
    if (!Interpolate) return pos + frames * step;
    const uint64_t even = step & ~static_cast<uint64_t>(1);
    return (pos & ~static_cast<uint64_t>(1)) + frames * even + (step & 1);
}

#if VEXMOOR_VECTOR_MIX
// The vector blocks of a run: sixteen frames at a time where the CPU runs
// them (and a loop holds them), then eight; as MixBlocksAvx2.
template <bool Stereo, bool Store>
inline uint32_t LoopBlocks(const int16_t* base, uint64_t& first, uint64_t step2, uint64_t lastIndex,
                           uint64_t loopFrames, uint32_t frames, uint32_t left, uint32_t right, int32_t* out) {
    uint32_t done = 0;
    if (MixPath == MixPathWide && (loopFrames == 0 || loopFrames >= LoopedWideFrames))
        done = MixWideBlocks<Stereo, Store>(base, first, step2, lastIndex, loopFrames, frames, left, right, out);
    return done + MixBlocksAvx2<Stereo, Store>(base, first, step2, lastIndex, loopFrames, frames - done, left, right,
                                               out + (Stereo ? 2 * done : done));
}

// With the AVX-512 blocks, loops below RepeatedLoopFrames are read from
// RepeatedFrames of their frames repeated (on the stack, per run) as a
// sample without a loop: the sixteen-frame blocks read straight through,
// and the position goes back by whole loops where they stop, instead of
// the AVX2 blocks (their own repeats) or a block across the loop's end
// every block or few. Runs of fewer than RepeatedRunFrames frames do not
// pay for the copy. (The AVX2 path alone measured slower this way than
// with its own repeats: 290 against 265 ps a voice-frame at a step of
// 0.73 in a loop of twelve, mono.)
constexpr uint64_t RepeatedLoopFrames = 32;
constexpr uint64_t RepeatedFrames = 256;
constexpr uint32_t RepeatedRunFrames = 64;

template <bool Stereo, bool Store>
inline uint32_t VectorBlocks(const int16_t* base, uint64_t& first, uint64_t step2, uint64_t lastIndex,
                             uint64_t loopFrames, uint32_t frames, uint32_t left, uint32_t right, int32_t* out) {
    const uint64_t loopStart = lastIndex - loopFrames;
    if (MixPath != MixPathWide || loopFrames == 0 || loopFrames >= RepeatedLoopFrames || frames < RepeatedRunFrames ||
        (first >> FracBits) < loopStart)
        return LoopBlocks<Stereo, Store>(base, first, step2, lastIndex, loopFrames, frames, left, right, out);
    // The frame at r of the repeats is the loop's r modulo its length; the
    // last one is the guard of the sample they make.
    int16_t repeated[RepeatedFrames + 1];
    std::memcpy(repeated, base + loopStart, loopFrames * sizeof(int16_t));
    for (uint64_t have = loopFrames; have < RepeatedFrames + 1; have *= 2) {
        const uint64_t copy = have < RepeatedFrames + 1 - have ? have : RepeatedFrames + 1 - have;
        std::memcpy(repeated + have, repeated, copy * sizeof(int16_t));
    }
    uint64_t r = first - (loopStart << FracBits);
    uint32_t done = 0;
    while (true) {
        const uint32_t got = LoopBlocks<Stereo, Store>(repeated, r, step2, RepeatedFrames, 0, frames - done, left,
                                                       right, out + (Stereo ? 2 * done : done));
        done += got;
        r = (((r >> FracBits) % loopFrames) << FracBits) | static_cast<uint32_t>(r);
        if (got == 0) break;
    }
    first = (loopStart << FracBits) + r;
    return done;
}
#endif

// Stereo: two values per frame, left then right. Store: the first voice of a
// chunk overwrites the accumulator instead of adding. Interpolate: only for
// steps below one frame, linear between the frame and the next (the guard
// sample at the end). Every run leaves the same position, loop and end state.
template <bool Stereo, bool Store, bool Interpolate, Run Runs = Run::Plain>
bool MixVoice(Voice& voice, uint32_t frames, int32_t* out) {
    const SampleRecord& sample = *voice.sample;
    const int16_t* base = sample.start;
    const uint64_t endIndex = static_cast<uint64_t>(sample.end - base);
    const uint64_t loopFrames = sample.loopLength / sizeof(int16_t);
    const bool loops = (sample.sampleFlags & SampleLoops) != 0;
    const uint32_t left = voice.leftGain;
    const uint32_t right = voice.rightGain;
    const uint64_t step = Interpolate ? voice.stepFrac
                                      : (static_cast<uint64_t>(voice.stepInt) << FracBits) | voice.stepFrac;
    uint64_t pos = (static_cast<uint64_t>(voice.position - base) << FracBits) | voice.positionFrac;

    const uint64_t endPos = endIndex << FracBits;
    uint32_t n = 0;
#if VEXMOOR_VECTOR_MIX
    // A loop long enough runs in blocks across its wraps: the whole blocks
    // of the chunk at once, the rest below.
    if (Runs == Run::Vector && Interpolate && loops && loopFrames >= LoopedBlockFrames && (pos >> FracBits) < endIndex) {
        uint64_t first = pos & ~static_cast<uint64_t>(1);
        n = VectorBlocks<Stereo, Store>(base, first, step & ~static_cast<uint64_t>(1), endIndex, loopFrames,
                                        frames, left, right, out);
        if (n > 0) pos = first | (step & 1);
    }
#endif
    while (n < frames) {
        // Frames that cannot reach the end run without the end test: no frame
        // advances by more than step. Most chunks end well before the end, and
        // a product tells so without the division (frames x step is at most
        // a tick's advance through the sample, far below 2^64).
        uint32_t stop = frames;
        if (step != 0 && static_cast<uint64_t>(frames - n) * step >= endPos - pos) {
            const uint64_t safe = (endPos - pos - 1) / step;
            if (safe < frames - n) stop = n + static_cast<uint32_t>(safe);
        }
        if (Runs == Run::Silent) {
            if (stop > n) pos = Advance<Interpolate>(pos, step, stop - n);
            n = stop;
        } else {
#if VEXMOOR_VECTOR_MIX
            if (Runs == Run::Vector && !Interpolate && stop > n) {
                if (MixPath == MixPathWide)
                    n += MixNearestWideBlocks<Stereo, Store>(base, pos, step, endIndex, stop - n, left, right,
                                                             out + (Stereo ? 2 * n : n));
                n += MixNearestBlocksAvx2<Stereo, Store>(base, pos, step, endIndex, stop - n, left, right,
                                                         out + (Stereo ? 2 * n : n));
            }
            if (Runs == Run::Vector && Interpolate && stop > n) {
                uint64_t first = pos & ~static_cast<uint64_t>(1);
                const uint32_t done = VectorBlocks<Stereo, Store>(base, first, step & ~static_cast<uint64_t>(1),
                                                                  endIndex, 0, stop - n, left, right,
                                                                  out + (Stereo ? 2 * n : n));
                if (done > 0) pos = first | (step & 1);
                n += done;
            }
#endif
            if (Interpolate && stop > n) {
                // The low bit stays clear between end tests and comes back
                // from the step at the end, as Advance gives it.
                uint64_t even = pos & ~static_cast<uint64_t>(1);
                const uint64_t step2 = step & ~static_cast<uint64_t>(1);
                pos = MixEvenRun<Stereo, Store>(base, even, step2, left, right, out, n, stop) | (step & 1);
                n = stop;
            }
            if (!Interpolate && stop > n) {
                pos = MixNearestRun<Stereo, Store>(base, pos, step, left, right, out, n, stop);
                n = stop;
            }
        }
        if (n == frames) break;
        if (Runs == Run::Silent) pos = Advance<Interpolate>(pos, step, 1);
        else pos = MixFrame<Stereo, Store, Interpolate>(base, pos, step, left, right, out, n);
        ++n;
        if ((pos >> FracBits) >= endIndex) {
            if (loops) {
                // Back into the loop; a step longer than the loop needs more
                // than one loop length to land inside.
                uint64_t over = (pos >> FracBits) - endIndex;
                if (over >= loopFrames) over %= loopFrames;
                pos = ((endIndex - loopFrames + over) << FracBits) | (pos & 0xFFFFFFFFu);
            } else {
                if (Store) {
                    uint32_t rest = frames - n;
                    std::memset(out + (Stereo ? 2 * n : n), 0, (Stereo ? 2 : 1) * rest * sizeof(int32_t));
                }
                return false;
            }
        }
    }
    voice.position = base + (pos >> FracBits);
    voice.positionFrac = static_cast<uint32_t>(pos);
    return true;
}

// Index bits of MixRoutines.
constexpr int MixStereo = 1;
constexpr int MixFirstVoice = 2;  // stores instead of adding
constexpr int MixInterpolate = 4;
constexpr int MixVector = 8;      // the vector blocks

#if VEXMOOR_VECTOR_MIX
constexpr Run VectorRun = Run::Vector;
#else
constexpr Run VectorRun = Run::Plain;
#endif

constexpr MixRoutine MixRoutines[] = {
    MixVoice<false, false, false>,             // 0 mono, adds, nearest
    MixVoice<true, false, false>,              // 1 stereo, adds, nearest
    MixVoice<false, true, false>,              // 2 mono, stores, nearest
    MixVoice<true, true, false>,               // 3 stereo, stores, nearest
    MixVoice<false, false, true>,              // 4 mono, adds, interpolated
    MixVoice<true, false, true>,               // 5 stereo, adds, interpolated
    MixVoice<false, true, true>,               // 6 mono, stores, interpolated
    MixVoice<true, true, true>,                // 7 stereo, stores, interpolated
    MixVoice<false, false, false, VectorRun>,  // 8 mono, adds, nearest, vector
    MixVoice<true, false, false, VectorRun>,   // 9 stereo, adds, nearest, vector
    MixVoice<false, true, false, VectorRun>,   // 10 mono, stores, nearest, vector
    MixVoice<true, true, false, VectorRun>,    // 11 stereo, stores, nearest, vector
    MixVoice<false, false, true, VectorRun>,   // 12 mono, adds, interpolated, vector
    MixVoice<true, false, true, VectorRun>,    // 13 stereo, adds, interpolated, vector
    MixVoice<false, true, true, VectorRun>,    // 14 mono, stores, interpolated, vector
    MixVoice<true, true, true, VectorRun>,     // 15 stereo, stores, interpolated, vector
};
static_assert(sizeof(MixRoutines) / sizeof(MixRoutines[0]) == 16, "one routine per index");

// Voices of gain 0 add nothing: they only move on. Index: 1 interpolated.
constexpr MixRoutine SilentRoutines[] = {
    MixVoice<false, false, false, Run::Silent>,  // 0 nearest
    MixVoice<false, false, true, Run::Silent>,   // 1 interpolated
};

}  // namespace

void ReadyMixer() {
#if VEXMOOR_VECTOR_MIX
    if (MixPath == MixPathUnchosen) MixPath = ChooseMixPath();
#endif
}

namespace {

// One chunk being mixed: its frames, the stream's format, the routines'
// vector bit, and whether the next audible voice is the first (it stores).
// On the vector path, interpolated voices whose chunk lies inside their
// sample wait in a group to be mixed several a pass (each voice lives
// until the chunk is converted): those of steps OneWindowStep takes in
// one, the others in the other, each group's pass reading its own way.
struct ChunkMix {
    uint32_t chunk;
    int32_t* accumulator;
    bool stereo;
    bool sixteen;
    int vector;
    bool first;
#if VEXMOOR_VECTOR_MIX
    uint32_t blockFrames;  // frames per block of the group's pass; 0: no group
    uint32_t grouped[2];
    Voice* group[2][MaxInsideVoices];
#endif
};

ChunkMix StartChunk(uint32_t chunk, int32_t* accumulator) {
#if VEXMOOR_VECTOR_MIX
    const bool vector = MixPath >= MixPathVector;
    const uint32_t blockFrames = MixPath == MixPathWide ? 16 : vector ? 8 : 0;
    return ChunkMix{chunk, accumulator, (StreamKind & OutputStereo) != 0, (StreamKind & Output16) != 0,
                    vector ? MixVector : 0, true, chunk >= blockFrames ? blockFrames : 0, {0, 0}, {}};
#else
    return ChunkMix{chunk, accumulator, (StreamKind & OutputStereo) != 0, (StreamKind & Output16) != 0, 0, true};
#endif
}

#if VEXMOOR_VECTOR_MIX
using InsideRoutine = void (*)(InsideVoice* voices, uint32_t count, uint32_t frames, int32_t* out);
// Index: MixStereo | MixFirstVoice, then 4 for the AVX-512 blocks.
constexpr InsideRoutine InsideRoutines[] = {
    MixInsideAvx2<false, false>, MixInsideAvx2<true, false>, MixInsideAvx2<false, true>, MixInsideAvx2<true, true>,
    MixInsideWide<false, false>, MixInsideWide<true, false>, MixInsideWide<false, true>, MixInsideWide<true, true>,
};

// True when the chunk's frames of an audible interpolated voice read only
// inside its sample, the last block's windows (blockFrames frames past its
// first) included: no end test would stop it and no loop wrap it.
bool ChunkInside(const Voice& voice, uint32_t chunk, uint32_t blockFrames) {
    const SampleRecord& sample = *voice.sample;
    const uint64_t endIndex = static_cast<uint64_t>(sample.end - sample.start);
    const uint64_t pos = (static_cast<uint64_t>(voice.position - sample.start) << FracBits) | voice.positionFrac;
    return (Advance<true>(pos, voice.stepFrac, chunk) >> FracBits) + blockFrames <= endIndex;
}

// Mixes the group's chunk in one pass (its last frames, fewer than a
// block, as a block cut short) and moves its voices on.
void MixGroup(ChunkMix& mix, int g) {
    Voice* const* group = mix.group[g];
    const uint32_t count = mix.grouped[g];
    InsideVoice inside[MaxInsideVoices];
    for (uint32_t v = 0; v < count; ++v) {
        const Voice& voice = *group[v];
        const SampleRecord& sample = *voice.sample;
        const uint64_t pos = (static_cast<uint64_t>(voice.position - sample.start) << FracBits) | voice.positionFrac;
        inside[v] = InsideVoice{sample.start, pos & ~static_cast<uint64_t>(1),
                                voice.stepFrac & ~static_cast<uint32_t>(1), voice.leftGain, voice.rightGain};
    }
    const int kind = (mix.stereo ? MixStereo : 0) | (mix.first ? MixFirstVoice : 0);
    InsideRoutines[kind | (mix.blockFrames == 16 ? 4 : 0)](inside, count, mix.chunk, mix.accumulator);
    for (uint32_t v = 0; v < count; ++v) {
        Voice& voice = *group[v];
        // The low bit comes back from the step, as after any run of frames.
        voice.position = voice.sample->start + (inside[v].pos >> FracBits);
        voice.positionFrac = static_cast<uint32_t>(inside[v].pos) | (voice.stepFrac & 1);
    }
    mix.first = false;
    mix.grouped[g] = 0;
}
#endif

// Mixes the chunk's frames of an active voice into the accumulator and
// moves it on, or takes it into a group (the voice must then live until
// the chunk is converted); false when it reached its end.
bool MixInto(Voice& voice, ChunkMix& mix) {
    const int interpolate = voice.stepInt == 0 ? MixInterpolate : 0;
    // A silent voice leaves the accumulator as it is, so the next voice may
    // still be the one that stores.
    if (voice.leftGain == 0 && (!mix.stereo || voice.rightGain == 0))
        return SilentRoutines[interpolate ? 1 : 0](voice, mix.chunk, mix.accumulator);
#if VEXMOOR_VECTOR_MIX
    if (interpolate && mix.blockFrames != 0 && ChunkInside(voice, mix.chunk, mix.blockFrames)) {
        const int g = OneWindowStep(voice.stepFrac & ~static_cast<uint32_t>(1), mix.blockFrames) ? 0 : 1;
        mix.group[g][mix.grouped[g]++] = &voice;
        // The AVX2 passes take two voices: sixteen registers hold two
        // voices' lanes, and four spill (measured slower on whole renders).
        if (mix.grouped[g] == (mix.blockFrames == 8 ? 2u : MaxInsideVoices)) MixGroup(mix, g);
        return true;
    }
#endif
    const int index = (mix.stereo ? MixStereo : 0) | (mix.first ? MixFirstVoice : 0) | interpolate | mix.vector;
    mix.first = false;
    return MixRoutines[index](voice, mix.chunk, mix.accumulator);
}

// Converts the mixed chunk to the stream's format at out, adding it to
// levels when given (the group's voices mixed first); returns the end of
// what it wrote.
uint8_t* ConvertChunk(ChunkMix& mix, uint8_t* out, MixLevels* levels) {
#if VEXMOOR_VECTOR_MIX
    for (int g = 0; g < 2; ++g)
        if (mix.grouped[g] > 0) MixGroup(mix, g);
#endif
    const int32_t* accumulator = mix.accumulator;
    const uint32_t values = mix.stereo ? 2 * mix.chunk : mix.chunk;
    if (mix.first) std::memset(mix.accumulator, 0, values * sizeof(int32_t));
    uint32_t done = 0;
#if VEXMOOR_VECTOR_MIX
    // The vector conversion watches the levels of the blocks it converts.
    if (mix.vector) {
        done = mix.sixteen ? Convert16Avx2(accumulator, values, out, levels)
                           : Convert8Avx2(accumulator, values, out, levels);
        out += mix.sixteen ? 2 * done : done;
    }
#endif
    if (levels) WatchLevels(accumulator + done, values - done, mix.sixteen ? FullScale16 : FullScale8, *levels);
    return mix.sixteen ? Convert16(accumulator + done, values - done, out)
                       : Convert8(accumulator + done, values - done, out);
}

// The next chunk of at most frames frames: to the end of the tick at most.
uint32_t NextChunk(uint32_t frames) { return frames < TickSamplesLeft ? frames : TickSamplesLeft; }

// After a chunk has played: the tick, if the chunk ended it.
void ChunkPlayed(uint32_t chunk) {
    TickSamplesLeft -= chunk;
    if (TickSamplesLeft == 0) {
        PlayerTick();
        TickSamplesLeft = Song.SamplesPerTick;
    }
}

}  // namespace

uint32_t SkipChunk(uint32_t frames, Voice* copies, uint32_t& copied) {
    const uint32_t chunk = NextChunk(frames);
    copied = 0;
    for (uint32_t c = 0; c < Song.ChannelCount; ++c) {
        Channel& channel = Channels[c];
        if (!(channel.channelFlags & Active)) continue;
        copies[copied++] = channel;
        if (!SilentRoutines[channel.stepInt == 0 ? 1 : 0](channel, chunk, nullptr))
            channel.channelFlags &= static_cast<uint8_t>(~Active);
    }
    ChunkPlayed(chunk);
    return chunk;
}

uint8_t* MixCopies(const Voice* voices, uint32_t count, uint32_t chunk, int32_t* accumulator, uint8_t* out,
                   MixLevels* levels) {
    // Moved on here and dropped (SkipChunk moved the channels), each living
    // until the chunk is converted, as a group holds its voices till then.
    Voice moved[MaxChannels];
    ChunkMix mix = StartChunk(chunk, accumulator);
    for (uint32_t c = 0; c < count; ++c) {
        moved[c] = voices[c];
        MixInto(moved[c], mix);
    }
    return ConvertChunk(mix, out, levels);
}

void MixFrames(uint8_t* out, uint32_t frames, MixLevels* levels) {
    ReadyMixer();
    while (frames > 0) {
        const uint32_t chunk = NextChunk(frames);
        frames -= chunk;
        ChunkMix mix = StartChunk(chunk, MixAccumulator);
        for (uint32_t c = 0; c < Song.ChannelCount; ++c) {
            Channel& channel = Channels[c];
            if ((channel.channelFlags & Active) && !MixInto(channel, mix))
                channel.channelFlags &= static_cast<uint8_t>(~Active);
        }
        out = ConvertChunk(mix, out, levels);
        ChunkPlayed(chunk);
    }
}
