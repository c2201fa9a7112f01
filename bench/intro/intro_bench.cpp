// The intro alone, linked with nothing but its own library and the built-in
// data; this file is its host. Target: IntroPrepare under 5 ms. The whole
// frame with the overlay and the copy to the surface is bench/shell's.
#include <benchmark/benchmark.h>

#include "bench/intro/fresh_intro.h"
#include "intro/host.h"
#include "intro/intro.h"
#include "intro/state.h"

// The host's one service, here a no-op: no display to hand the palette to.
void UploadPalette() {}

namespace {

using introbench::StartIntro;

void IntroPrepareOnce(benchmark::State& state) {
    StartIntro();
    for (auto _ : state) {
        Board = {};  // each preparation renders the same 64 frames
        IntroPrepare();
        benchmark::DoNotOptimize(StripFrames[63][0]);
    }
}
BENCHMARK(IntroPrepareOnce)->Unit(benchmark::kMillisecond);

// Frames as they come, through the whole page cycle and past the fade-in.
void IntroSteadyFrame(benchmark::State& state) {
    StartIntro();
    for (int i = 0; i < 300; ++i) IntroFrame();
    for (auto _ : state) {
        IntroFrame();
        benchmark::DoNotOptimize(ScreenBuffer[0]);
    }
}
BENCHMARK(IntroSteadyFrame)->Unit(benchmark::kMicrosecond);

// The dearest frame: a full grid of 196 cells in flight.
void IntroFlightFrame(benchmark::State& state) {
    StartIntro();
    for (int i = 0; i < 300; ++i) IntroFrame();
    introbench::FillGrid();
    for (auto _ : state) {
        introbench::RestartFlight();
        IntroFrame();
        benchmark::DoNotOptimize(ScreenBuffer[0]);
    }
}
BENCHMARK(IntroFlightFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
