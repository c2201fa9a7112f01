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

}  // namespace
