// The result code of each failing sound step, in-process with the program's
// own call (the built-in module, 44100 Hz, options 0x36, amplification 7),
// and everything made before the failing step released again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "tools/headless/options.h"
#include "player/player.h"

namespace {

constexpr uint32_t ProgramOptions = SixteenBitOutput | LongBuffer | HighPriorityThread | KeepImage;

// One failing step and the two codes it must lead to. A step that fails inside LoadModule gives a
// nonzero loadResult, and StartPlayback must then answer 1; codes 2 and 3 belong to steps that
// fail only once playback starts.
struct Case {
    const char* fail;       // --fail argument, or "" for none
    uint32_t loadResult;    // LoadModule
    uint32_t startResult;   // StartPlayback after it
};

plat::HWND MakeWindow() {
    plat::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = plat::DefWindowProcA;
    windowClass.lpszClassName = "VexmoorHardening";
    plat::RegisterClassA(&windowClass);
    return plat::CreateWindowExA(0, "VexmoorHardening", "hardening", plat::WS_POPUP, 0, 0, 1, 1,
                                 nullptr, nullptr, nullptr, nullptr);
}

// Takes the failing step through the runner's own option parser, so a name in the table means the
// same here as after --fail on the command line. An empty name leaves just the program name in
// argv, and the run then has no failure set.
void ConfigureFailing(const std::string& fail) {
    headless::Options options;
    std::string error;
    std::vector<const char*> argv{"vexmoor-headless"};
    if (!fail.empty()) {
        argv.push_back("--fail");
        argv.push_back(fail.c_str());
    }
    ASSERT_EQ(headless::ParseOptions(int(argv.size()), argv.data(), options, error),
              headless::ParseResult::Run)
        << error;
    headless::Configure(options.config);
}

// Looks at the sound side and the kernel objects only; the window made for each case does not
// enter into it.
bool NothingLive() {
    const headless::Counts c = headless::LiveCounts();
    return c.globalBlocks == 0 && c.events == 0 && c.threads == 0 && c.directSound == 0 &&
           c.soundBuffers == 0 && c.notifies == 0;
}

// Takes each case through load, start, three seconds of playing time, stop and free. For
// CreateThread, LoadModule returns 0 and NotLoaded is clear, StartPlayback returns 2 and Playing
// is clear, and after FreeModule nothing may be live.
TEST(LoadResults, EachFailingSoundStepGivesItsCodeAndLeavesNothingOpen) {
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"DirectSoundCreate", 6, 1},
        {"DirectSound.SetCooperativeLevel", 6, 1},
        {"CreateSoundBuffer.primary", 0, 0},
        {"SetFormat", 0, 0},
        {"CreateSoundBuffer.stream", 6, 1},
        {"CreateEvent.0", 7, 1},
        {"CreateEvent.1", 7, 1},
        {"QueryInterface.notify", 8, 1},
        {"GlobalAlloc.1", 4, 1},
        {"GlobalAlloc.2", 4, 1},
        {"GlobalAlloc.3", 4, 1},
        {"GlobalAlloc.4", 4, 1},
        {"CreateThread", 0, 2},
        {"Play", 0, 3},
    };
    BuildPitchTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        ConfigureFailing(c.fail);
        plat::HWND window = MakeWindow();
        ASSERT_NE(window, nullptr);
        const uint32_t loaded = LoadModule(ModuleImage, ModuleImageSize, nullptr, window, 44100,
                                           ProgramOptions, 7);
        EXPECT_EQ(loaded, c.loadResult) << LoadModuleError();
        EXPECT_EQ((PlayerFlags & NotLoaded) != 0, c.loadResult != 0);
        // Checked before StopPlayback and FreeModule run, so LoadModule itself must have released
        // what it made; checked only at the end, a leftover could be hidden by FreeModule.
        if (c.loadResult != 0) EXPECT_TRUE(NothingLive()) << headless::FormatCounts(headless::LiveCounts());
        EXPECT_EQ(StartPlayback(), c.startResult);
        EXPECT_EQ((PlayerFlags & Playing) != 0, c.startResult == 0);
        headless::AdvanceMicros(3000000);
        // Stop and free run after failed loads and starts as well, so both have to cope with a
        // player that never got going.
        StopPlayback();
        FreeModule();
        EXPECT_TRUE(NothingLive()) << headless::FormatCounts(headless::LiveCounts());
    }
}

}  // namespace
