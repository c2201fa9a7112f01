// Rendering one second of 4- and 16-channel modules (times real time as a
// counter), one half-buffer fill of the built-in module as the program's
// sound thread mixes it (plain loops and vector loops), and LoadModule of a
// module image.
#include <benchmark/benchmark.h>

#include "assets/assets.h"
#include "platform/headless/headless.h"
#include "player/mix_vector.h"
#include "player/player.h"
#include "player/records.h"
#include "tools/support/small_modules.h"
#include "tools/render/session.h"

namespace {

// A fresh headless backend with the image loaded as the render tool loads it;
// false (the benchmark skipped with the reason) when it does not load.
bool LoadFresh(benchmark::State& state, const std::vector<uint8_t>& image, render::Settings& settings) {
    headless::Configure(headless::Config{});
    std::string message;
    if (render::Load(image, settings, message) != 0) {
        state.SkipWithError(message.c_str());
        return false;
    }
    return true;
}

void RenderOneSecond(benchmark::State& state, const std::vector<uint8_t>& image) {
    render::Settings settings;
    if (!LoadFresh(state, image, settings)) return;
    render::Begin();
    std::vector<uint8_t> pcm;
    pcm.reserve(44100 * 2);
    for (auto _ : state) {
        pcm.clear();
        render::Render(44100, pcm);
        benchmark::DoNotOptimize(pcm.data());
    }
    render::End();
    state.counters["x_real_time"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Render4Channels(benchmark::State& state) { RenderOneSecond(state, xm::Busy(4).Build()); }
void BM_Render16Channels(benchmark::State& state) { RenderOneSecond(state, xm::Busy(16).Build()); }
void BM_RenderBuiltInModule(benchmark::State& state) {
    if (ModuleImageSize == 0) {
        state.SkipWithError("the built-in module is a stand-in");
        return;
    }
    RenderOneSecond(state, std::vector<uint8_t>(ModuleImage, ModuleImage + ModuleImageSize));
}

// What FillHalf mixes between its Lock and Unlock: half of the stream
// buffer at the program's own settings, the song playing on from fill to
// fill. Argument: the MixPath.
void BM_FillHalfBuiltInModule(benchmark::State& state) {
    if (ModuleImageSize == 0) {
        state.SkipWithError("the built-in module is a stand-in");
        return;
    }
    const uint8_t path = static_cast<uint8_t>(state.range(0));
    if ((path == MixPathVector && !VectorMixAvailable()) || (path == MixPathWide && !WideMixAvailable())) {
        state.SkipWithError("no vector loops on this CPU or in this build");
        return;
    }
    render::Settings settings;
    if (!LoadFresh(state, std::vector<uint8_t>(ModuleImage, ModuleImage + ModuleImageSize), settings)) return;
    render::Begin();
    MixPath = path;
    // One half of the program's two-second stream: a second of frames.
    const uint32_t frames = settings.rate;
    std::vector<uint8_t> half(size_t(frames) * render::BytesPerFrame());
    for (auto _ : state) {
        MixFrames(half.data(), frames);
        benchmark::DoNotOptimize(half.data());
    }
    MixPath = MixPathUnchosen;
    render::End();
    state.counters["frames"] = frames;
}

// LoadModule alone: the tables are built once before, as the program does.
void LoadImage(benchmark::State& state, const std::vector<uint8_t>& image) {
    render::Settings settings;
    if (!LoadFresh(state, image, settings)) return;
    plat::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = plat::DefWindowProcA;
    windowClass.lpszClassName = "VexmoorBench";
    plat::RegisterClassA(&windowClass);  // the sound device wants a window
    plat::HWND window = plat::CreateWindowExA(0, "VexmoorBench", "bench", 0, 0, 0, 1, 1, nullptr,
                                              nullptr, nullptr, nullptr);
    for (auto _ : state) {
        uint32_t result = LoadModule(image.data(), image.size(), nullptr, window, settings.rate,
                                     render::OptionsFor(settings), settings.amplification);
        if (result != 0) {
            state.SkipWithError("LoadModule failed");
            break;
        }
    }
    FreeModule();
}
void BM_LoadBuiltInModule(benchmark::State& state) {
    if (ModuleImageSize == 0) {
        state.SkipWithError("the built-in module is a stand-in");
        return;
    }
    LoadImage(state, std::vector<uint8_t>(ModuleImage, ModuleImage + ModuleImageSize));
}
void BM_LoadEveryCommandModule(benchmark::State& state) { LoadImage(state, xm::EveryCommand().Build()); }
// The frequency and waveform tables, built once at start.
void BM_BuildPitchTables(benchmark::State& state) {
    for (auto _ : state) {
        BuildPitchTables();
        benchmark::DoNotOptimize(FrequencyTable);
    }
}
// Start-up of a module whose samples are most of it: four instruments of a
// 1 MiB 8-bit sample looped from frame 1000 on (one ping-pong) and one of
// 512 Ki 16-bit values: 6 Mi frames, 12 MiB of 16-bit frames converted.
void BM_LoadLargeSamples(benchmark::State& state) {
    xm::Module module;
    module.patterns.resize(1);
    uint32_t seed = 1;
    auto values = [&seed](uint32_t count, int32_t low, uint32_t range) {
        std::vector<int32_t> v(count);
        for (int32_t& x : v) x = low + int32_t((seed = seed * 1664525u + 1013904223u) >> 8) % int32_t(range);
        return v;
    };
    for (int i = 0; i < 4; ++i)
        module.instruments.push_back(xm::SimpleInstrument(values(1 << 20, -128, 256), i == 1 ? 2 : 1, 1000));
    xm::Instrument wide = xm::SimpleInstrument({});
    wide.samples[0].values = values(1 << 19, -32768, 65536);
    wide.samples[0].sixteenBit = true;
    module.instruments.push_back(wide);
    LoadImage(state, module.Build());
}

}  // namespace

BENCHMARK(BM_Render4Channels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render16Channels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderBuiltInModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillHalfBuiltInModule)
    ->ArgName("path")
    ->Arg(MixPathPlain)
    ->Arg(MixPathVector)
    ->Arg(MixPathWide)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadBuiltInModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadEveryCommandModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLargeSamples)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildPitchTables)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
