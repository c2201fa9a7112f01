// The main loop's frame: the intro, the overlay over it and the copy into a
// 320x240 surface. Target: a steady frame within three times the cost of
// FrameBytesCopy. The intro's preparation alone is bench/intro's.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/intro/fresh_intro.h"
#include "intro/intro.h"
#include "shell/display.h"
#include "shell/overlay.h"
#include "shell/present.h"

namespace {

uint8_t Surface[320 * 240];

// What one frame moves: the logo clear and copy, one strip frame, the text
// canvas clear and its copy to the window (on a flight frame), both bars,
// and the copy into the surface.
constexpr size_t FrameBytesMoved = 3200 + 14720 + 22400 + 68 * 224 + 67 * 224 + 2 * 3200 + 76800;
uint8_t CopySource[FrameBytesMoved];
uint8_t CopyTarget[FrameBytesMoved];

void StartProgram() {
    Display.modeWidth = 320;
    Display.modeHeight = 240;
    Display.modeBits = 8;
    SurfaceDescription.lpSurface = Surface;
    SurfaceDescription.lPitch = 320;
    introbench::StartIntro();
    PrepareOverlay();
}

void ShowOverlay() {
    OverlayVisible = 0;
    SlidePosition = 0;
    SlideDirection = 1;
    ToggleOverlay();
    for (int i = 0; i < 10; ++i) DrawOverlay();
}

void Frame() {
    IntroFrame();
    DrawOverlay();
    CopyToSurface();
    benchmark::DoNotOptimize(Surface[0]);
}

// Frames as they come, through the whole page cycle and past the fade-in.
void SteadyFrame(benchmark::State& state) {
    StartProgram();
    for (int i = 0; i < 300; ++i) IntroFrame();
    ShowOverlay();
    for (auto _ : state) Frame();
}
BENCHMARK(SteadyFrame)->Unit(benchmark::kMicrosecond);

// The dearest frame: a full grid of 196 cells in flight.
void FlightFrame(benchmark::State& state) {
    StartProgram();
    for (int i = 0; i < 300; ++i) IntroFrame();
    ShowOverlay();
    introbench::FillGrid();
    for (auto _ : state) {
        introbench::RestartFlight();
        Frame();
    }
}
BENCHMARK(FlightFrame)->Unit(benchmark::kMicrosecond);

void FrameBytesCopy(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(CopyTarget, CopySource, FrameBytesMoved);
        benchmark::DoNotOptimize(CopyTarget[0]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytesMoved));
}
BENCHMARK(FrameBytesCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
