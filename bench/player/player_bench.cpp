// Rendering one second of 4- and 16-channel modules (times real time as a
// counter), and LoadModule of a module image.
#include <benchmark/benchmark.h>

#include "assets/assets.h"
#include "platform/headless/headless.h"
#include "player/player.h"
#include "tests/player/golden_module.h"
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

}  // namespace

BENCHMARK(BM_Render4Channels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render16Channels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderBuiltInModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadBuiltInModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadEveryCommandModule)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
