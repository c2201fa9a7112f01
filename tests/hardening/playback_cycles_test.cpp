// A hundred playback cycles on the headless sound device, where virtual time
// makes the notifications come while the thread is known to be waiting.
#include "tests/hardening/playback_cycles.h"

#include "platform/headless/headless.h"

namespace {

plat::HWND MakeWindow() {
    plat::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = plat::DefWindowProcA;
    windowClass.lpszClassName = "VexmoorCycles";
    plat::RegisterClassA(&windowClass);
    return plat::CreateWindowExA(0, "VexmoorCycles", "cycles", plat::WS_POPUP, 0, 0, 1, 1, nullptr,
                                 nullptr, nullptr, nullptr);
}

TEST(PlaybackCycles, HeadlessDeviceStartStopFreeLoadAHundredTimes) {
    headless::Configure(headless::Config{});
    plat::HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    const size_t before = headless::PlayedSound().size();
    // From half a second to three seconds: some cycles stop before the first
    // notification, some after several.
    hardening::CyclePlayback(window, [](int cycle) { headless::AdvanceMicros(500000 + 250000 * (cycle % 11)); });
    EXPECT_GT(headless::PlayedSound().size(), before);
    const headless::Counts c = headless::LiveCounts();
    EXPECT_EQ(c.globalBlocks, 0u);
    EXPECT_EQ(c.events, 0u);
    EXPECT_EQ(c.threads, 0u);
    EXPECT_EQ(c.directSound, 0u);
    EXPECT_EQ(c.soundBuffers, 0u);
    EXPECT_EQ(c.notifies, 0u);
}

}  // namespace

namespace {

// StartPlayback sets Playing after Play, while the thread that the
// notification at offset 0 has already woken mixes; the thread reads the
// stream format from its own copy, so ThreadSanitizer finds no race here.
TEST(PlaybackCycles, PlayingIsSetWhileTheThreadAlreadyMixes) {
    headless::Configure(headless::Config{});
    plat::HWND window = MakeWindow();
    BuildPitchTables();
    ASSERT_EQ(LoadModule(ModuleImage, ModuleImageSize, nullptr, window, 44100, hardening::ProgramOptions, 7), 0u);
    ASSERT_EQ(StartPlayback(), 0u);
    headless::AdvanceMicros(1500000);
    FreeModule();
}

}  // namespace
