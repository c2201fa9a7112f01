// Nanoseconds per voice-frame of each of the mixer's loop kinds (counter
// ns_per_voice_frame): one tick's chunk of eight voices of one kind, on
// the plain loops and on each vector path this CPU runs, against the tight
// reference loops of reference_loops*.cpp (adding, no end test, no loop).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/player/reference_loops.h"
#include "platform/headless/headless.h"
#include "player/mix_vector.h"
#include "player/records.h"
#include "tools/support/xm_file.h"
#include "tools/render/session.h"

namespace {

constexpr uint32_t Voices = 8;
constexpr uint32_t SampleFrames = 1 << 16;

// A loop kind: the voices' step, and the loop they play.
struct Kind {
    const char* name;
    uint64_t step;        // 32.32 frames per output frame
    uint32_t loopFrames;  // the loop at the sample's end; the whole sample when 0
};
const Kind Kinds[] = {
    {"interpolated", 0x0BA5E353Full, 0},       // a step of 0.73
    {"interpolated_loop12", 0x0BA5E353Full, 12},
    {"nearest_below2", 0x15F5C28F5ull, 0},     // 1.37
    {"nearest_above2", 0x29999999Aull, 0},     // 2.6: the 32-frame window (64 with AVX-512)
    {"nearest_above4", 0x44CCCCCCDull, 0},     // 4.3: the 64-frame window (128 with AVX-512)
    {"nearest_above8", 0x94CCCCCCDull, 0},     // 9.3: frame by frame (the gather with AVX-512)
};

std::vector<int16_t>& Data() {
    static std::vector<int16_t> data = [] {
        std::vector<int16_t> d(SampleFrames + 1);
        uint32_t state = 7;
        for (int16_t& v : d) v = int16_t((state = state * 1664525u + 1013904223u) >> 16);
        return d;
    }();
    return data;
}

void PerVoiceFrame(benchmark::State& state, uint32_t frames) {
    state.counters["ns_per_voice_frame"] = benchmark::Counter(
        double(frames) * Voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Argument 0: the kind; 1: the MixPath; 2: stereo.
void BM_MixerLoop(benchmark::State& state) {
    const Kind& kind = Kinds[state.range(0)];
    const uint8_t path = static_cast<uint8_t>(state.range(1));
    if ((path == MixPathVector && !VectorMixAvailable()) || (path == MixPathWide && !WideMixAvailable())) {
        state.SkipWithError("no such vector loops on this CPU or in this build");
        return;
    }
    headless::Configure(headless::Config{});
    xm::Module module;
    module.channels = Voices;
    module.patterns.resize(1);
    render::Settings settings;
    settings.stereo = state.range(2) != 0;
    std::string message;
    if (render::Load(module.Build(), settings, message) != 0) {
        state.SkipWithError(message.c_str());
        return;
    }
    render::Begin();
    std::vector<int16_t>& data = Data();
    SampleRecord record{};
    record.start = data.data();
    record.end = data.data() + SampleFrames;
    record.sampleFlags = SampleLoops;
    record.loopLength = (kind.loopFrames ? kind.loopFrames : SampleFrames) * 2;
    data[SampleFrames] = data[SampleFrames - record.loopLength / 2];  // the guard
    for (uint32_t c = 0; c < Voices; ++c) {
        Channel& ch = Channels[c];
        ch.sample = &record;
        ch.position = data.data() + (kind.loopFrames ? SampleFrames - kind.loopFrames : 0) + c;
        ch.positionFrac = 0x9E3779B9u * c;
        ch.stepInt = uint32_t(kind.step >> 32);
        ch.stepFrac = uint32_t(kind.step);
        ch.leftGain = 100 + c;
        ch.rightGain = 300 - c;
        ch.channelFlags = Active;
    }
    ChooseMixPath();  // the CPU's own choices within a path
    MixPath = path;
    const uint32_t frames = Song.SamplesPerTick - 1;  // one chunk, no tick
    std::vector<uint8_t> out(size_t(frames) * render::BytesPerFrame());
    for (auto _ : state) {
        TickSamplesLeft = Song.SamplesPerTick;
        MixFrames(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    MixPath = MixPathUnchosen;
    render::End();
    PerVoiceFrame(state, frames);
}

// The reference loops, an index of BM_ReferenceLoop, and the path whose
// loops each is the floor of.
struct Reference {
    reference::Loop mono, stereo;
    uint8_t path;
};
const Reference References[] = {
    {reference::InterpolatedPlain<false>, reference::InterpolatedPlain<true>, MixPathPlain},  // 0
    {reference::NearestPlain<false>, reference::NearestPlain<true>, MixPathPlain},            // 1
    {reference::Interpolated<false>, reference::Interpolated<true>, MixPathVector},           // 2 AVX2
    {reference::Nearest<false, 16>, reference::Nearest<true, 16>, MixPathVector},             // 3 16-frame window
    {reference::Nearest<false, 32>, reference::Nearest<true, 32>, MixPathVector},             // 4 32, in pairs
    {reference::Nearest<false, 64>, reference::Nearest<true, 64>, MixPathVector},             // 5 64, in pairs
    {reference::InterpolatedWide<false>, reference::InterpolatedWide<true>, MixPathWide},     // 6 AVX-512
    {reference::NearestWide<false, 32>, reference::NearestWide<true, 32>, MixPathWide},       // 7 32-frame window
    {reference::NearestWide<false, 64>, reference::NearestWide<true, 64>, MixPathWide},       // 8 64, in pairs
    {reference::NearestWide<false, 128>, reference::NearestWide<true, 128>, MixPathWide},     // 9 128, in pairs
    {reference::NearestWide<false, 0>, reference::NearestWide<true, 0>, MixPathWide},         // 10 the gather
    // 11 AVX2's gather, which the mixer leaves out: slower than frame by frame.
    {reference::Nearest<false, 0>, reference::Nearest<true, 0>, MixPathVector},
};

// Argument 0: the kind (its step: a loop kind's reference is the unlooped
// loop, the floor a loop's wraps add to); 1: the reference loop, an index
// of References; 2: stereo.
void BM_ReferenceLoop(benchmark::State& state) {
    const Reference& loop = References[state.range(1)];
    if ((loop.path == MixPathVector && !reference::Available()) ||
        (loop.path == MixPathWide && !reference::WideAvailable())) {
        state.SkipWithError(loop.path == MixPathWide ? "no AVX-512 on this CPU" : "no AVX2 on this CPU");
        return;
    }
    const Kind& kind = Kinds[state.range(0)];
    const bool stereo = state.range(2) != 0;
    constexpr uint32_t Frames = 880;
    std::vector<int32_t> out(2 * Frames);
    const int16_t* base = Data().data();
    std::vector<uint64_t> pos(Voices);
    for (uint32_t c = 0; c < Voices; ++c) pos[c] = (uint64_t(c) << 32) | (0x9E3779B9u * c);
    // Room for a call's frames past the last start, and a window of 128.
    const uint64_t last = (uint64_t(SampleFrames - 128) << 32) - kind.step * Frames;
    const reference::Loop run = stereo ? loop.stereo : loop.mono;
    for (auto _ : state) {
        for (uint32_t c = 0; c < Voices; ++c) {
            pos[c] = run(base, pos[c], kind.step, Frames, 100 + c, 300 - c, out.data());
            if (pos[c] >= last) pos[c] &= 0xFFFFFFFFu;
        }
        benchmark::DoNotOptimize(out.data());
    }
    PerVoiceFrame(state, Frames);
}

// The four-voice passes' reference (interpolated kind): argument 0, AVX2;
// 1, AVX-512.
void BM_ReferenceFour(benchmark::State& state) {
    const bool wide = state.range(0) != 0;
    if (!reference::Available() || (wide && !reference::WideAvailable())) {
        state.SkipWithError(wide ? "no AVX-512 on this CPU" : "no AVX2 on this CPU");
        return;
    }
    const Kind& kind = Kinds[0];
    constexpr uint32_t Frames = 880;
    constexpr uint32_t Group = 4;
    std::vector<int32_t> out(Frames);
    const int16_t* base = Data().data();
    uint64_t pos[Voices];
    uint32_t gains[Voices];
    for (uint32_t c = 0; c < Voices; ++c) {
        pos[c] = (uint64_t(c) << 32) | (0x9E3779B9u * c);
        gains[c] = 100 + c;
    }
    const uint64_t last = (uint64_t(SampleFrames - 32) << 32) - kind.step * Frames;
    for (auto _ : state) {
        for (uint32_t c = 0; c < Voices; c += Group) {
            (wide ? reference::InterpolatedFourWide : reference::InterpolatedFour)(base, pos + c, kind.step, Frames,
                                                                                   gains + c, out.data());
            for (uint32_t k = c; k < c + Group; ++k)
                if (pos[k] >= last) pos[k] &= 0xFFFFFFFFu;
        }
        benchmark::DoNotOptimize(out.data());
    }
    PerVoiceFrame(state, Frames);
}

}  // namespace

BENCHMARK(BM_MixerLoop)
    ->ArgNames({"kind", "path", "stereo"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {MixPathPlain, MixPathVector, MixPathWide}, {0, 1}});
// Each kind beside the reference of the loops its path runs for it.
BENCHMARK(BM_ReferenceLoop)
    ->ArgNames({"kind", "loop", "stereo"})
    ->ArgsProduct({{0, 1}, {0, 2, 6}, {0, 1}})
    ->ArgsProduct({{2, 3, 4, 5}, {1}, {0, 1}})
    ->ArgsProduct({{2}, {3, 7}, {0, 1}})
    ->ArgsProduct({{3}, {4, 8}, {0, 1}})
    ->ArgsProduct({{4}, {5, 9, 10}, {0, 1}})
    ->ArgsProduct({{5}, {10, 11}, {0, 1}});
BENCHMARK(BM_ReferenceFour)->ArgNames({"wide"})->Arg(0)->Arg(1);
BENCHMARK_MAIN();
