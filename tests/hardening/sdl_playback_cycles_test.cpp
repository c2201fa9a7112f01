// A hundred playback cycles on the SDL sound device in real time. Without a
// sound server SDL's dummy driver stands in: it pulls the stream at the
// real rate all the same.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/hardening/playback_cycles.h"

namespace {

TEST(PlaybackCycles, SdlDeviceStartStopFreeLoadAHundredTimes) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The SDL device only needs a window handle that is not null.
    static int windowStandIn;
    plat::HWND window = reinterpret_cast<plat::HWND>(&windowStandIn);
    hardening::CyclePlayback(window, [](int cycle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 10 == 9 ? 1200 : 5 + 7 * (cycle % 5)));
    });
}

// The player thread writes a half between Lock and Unlock and the device
// callback later reads it: Lock and Unlock take the device's lock, which
// orders those bytes with the callback's reads (ThreadSanitizer checks it).
TEST(PlaybackCycles, SdlDeviceUnlockOrdersTheBytesBeforeTheCallbackReadsThem) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static int windowStandIn;
    BuildPitchTables();
    ASSERT_EQ(LoadModule(ModuleImage, ModuleImageSize, nullptr, reinterpret_cast<plat::HWND>(&windowStandIn),
                         44100, hardening::ProgramOptions, 7), 0u);
    ASSERT_EQ(StartPlayback(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    FreeModule();
}

}  // namespace
