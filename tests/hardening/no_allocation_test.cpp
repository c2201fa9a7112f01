// After start-up nothing is allocated: the program's own set-up (display,
// module, intro, overlay) runs, playback starts, and then thousands of
// frames of intro, overlay and presentation, with the player thread mixing
// beside them, make no heap call and take no GlobalAlloc block.
#include <gtest/gtest.h>

#include <cstdio>

#include "intro/intro.h"
#include "platform/headless/headless.h"
#include "player/player.h"
#include "shell/display.h"
#include "shell/overlay.h"
#include "shell/present.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "tests/hardening/counting_allocator.h"

namespace {

constexpr int CountedFrames = 6000;  // 100 s at 60 Hz: about a hundred stream halves

void StartUp(bool withSound) {
    headless::Configure(headless::Config{});
    plat::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = plat::DefWindowProcA;
    windowClass.lpszClassName = "VexmoorNoAllocation";
    plat::RegisterClassA(&windowClass);
    MainWindow = plat::CreateWindowExA(0, "VexmoorNoAllocation", "no allocation", plat::WS_POPUP, 0, 0, 0,
                                       0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(MainWindow, nullptr);
    NoSound = withSound ? 0 : 1;
    PrepareProgram();
    ASSERT_NE(PrimarySurface, nullptr);
    if (withSound) {
        ASSERT_EQ(PlayerFlags & NotLoaded, 0) << LoadModuleError();
        ASSERT_EQ(StartPlayback(), 0u);
    }
    ToggleOverlay();
    IntroFrame();
    if (OverlayVisible == 1) DrawOverlay();
    PresentFrame();
}

// Frames as the main loop runs them, the overlay sliding out and in.
uint64_t CountFrames() {
    hardening::StartCountingAllocations();
    for (int frame = 1; frame < CountedFrames; ++frame) {
        if (frame % 1500 == 0) ToggleOverlay();
        IntroFrame();
        if (OverlayVisible == 1) DrawOverlay();
        PresentFrame();
    }
    return hardening::StopCountingAllocations();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "the sanitizers replace the allocator this test counts"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

// The intro, the overlay and presentation, on the backend's display.
TEST(NoAllocation, FramesAfterStartUpMakeNoHeapCall) {
    SKIP_UNDER_SANITIZERS();
    StartUp(false);
    const uint64_t calls = CountFrames();
    EXPECT_EQ(calls, 0u) << "heap calls after the first frame";
    std::printf("no allocation: %d frames without sound, %llu heap calls\n", CountedFrames,
                static_cast<unsigned long long>(calls));
}

// With the player thread mixing beside the frames: its GlobalAlloc blocks
// stay the start-up four. (The headless sound device itself keeps every
// played byte and grows its own vectors, so heap calls are only reported
// here; the core's libraries reference no heap function at all, which the
// symbol check of the same folder holds.)
TEST(NoAllocation, PlaybackKeepsItsStartUpBlocks) {
    SKIP_UNDER_SANITIZERS();
    StartUp(true);
    const uint32_t blocks = headless::LiveCounts().globalBlocks;
    const uint64_t startMicros = headless::NowMicros();
    const size_t soundBefore = headless::PlayedSound().size();
    const uint64_t calls = CountFrames();
    EXPECT_EQ(blocks, 4u);
    EXPECT_EQ(headless::LiveCounts().globalBlocks, blocks) << "GlobalAlloc blocks flat during playback";
    EXPECT_GE(headless::NowMicros() - startMicros, uint64_t(CountedFrames - 1) * 16000u);
    EXPECT_GT(headless::PlayedSound().size(), soundBefore + 80 * 88200u) << "the player mixed meanwhile";
    std::printf("no allocation: %d frames with playback, %u GlobalAlloc blocks throughout, "
                "%llu heap calls (the headless sound device's captures)\n",
                CountedFrames, blocks, static_cast<unsigned long long>(calls));
    StopPlayback();
    FreeModule();
    EXPECT_EQ(headless::LiveCounts().globalBlocks, 0u);
}

}  // namespace
