// Nanoseconds per voice-frame of each of the mixer's loop kinds (counter
// ns_per_voice_frame): one tick's chunk of eight voices of one kind, on
// the plain loops and on each vector path this CPU runs, against the tight
// reference loops of reference_loops.cpp (mono, adding, no end test).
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
    {"nearest_above2", 0x29999999Aull, 0},     // 2.6: the 32-frame window
    {"nearest_above4", 0x44CCCCCCDull, 0},     // 4.3: the gather (AVX-512), else frame by frame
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

using ReferenceLoop = uint64_t (*)(const int16_t*, uint64_t, uint64_t, uint32_t, uint32_t, int32_t*);
const ReferenceLoop References[] = {
    reference::Interpolated,      // 0 AVX2
    reference::Nearest,           // 1 AVX2, a 16-frame window
    reference::NearestWide,       // 2 AVX2, a 32-frame window
    reference::InterpolatedWide,  // 3 AVX-512
    reference::NearestGather,     // 4 AVX-512, a gather
};

// Argument 0: the kind (the reference has no loop: the loop kinds are left
// out); 1: the reference loop, an index of References.
void BM_ReferenceLoop(benchmark::State& state) {
    const int64_t loop = state.range(1);
    if (!reference::Available() || (loop >= 3 && !reference::WideAvailable())) {
        state.SkipWithError(loop >= 3 ? "no AVX-512 on this CPU" : "no AVX2 on this CPU");
        return;
    }
    const Kind& kind = Kinds[state.range(0)];
    constexpr uint32_t Frames = 880;
    std::vector<int32_t> out(Frames);
    const int16_t* base = Data().data();
    std::vector<uint64_t> pos(Voices);
    for (uint32_t c = 0; c < Voices; ++c) pos[c] = (uint64_t(c) << 32) | (0x9E3779B9u * c);
    // Room for a call's frames past the last start, and a window of 32.
    const uint64_t last = (uint64_t(SampleFrames - 32) << 32) - kind.step * Frames;
    for (auto _ : state) {
        for (uint32_t c = 0; c < Voices; ++c) {
            pos[c] = References[loop](base, pos[c], kind.step, Frames, 100 + c, out.data());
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
    ->ArgsProduct({{0, 1, 2, 3, 4}, {MixPathPlain, MixPathVector, MixPathWide}, {0, 1}});
BENCHMARK(BM_ReferenceLoop)
    ->ArgNames({"kind", "loop"})
    ->Args({0, 0})
    ->Args({2, 1})
    ->Args({3, 2})
    ->Args({0, 3})
    ->Args({4, 4});
BENCHMARK(BM_ReferenceFour)->ArgNames({"wide"})->Arg(0)->Arg(1);
BENCHMARK_MAIN();
