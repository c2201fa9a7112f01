// The millisecond clock (events, waits, threads and memory blocks are the
// contract table's, tests/emulation).
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/platform.h"

namespace {

using namespace plat;

TEST(Clock, MillisecondsMoveForward) {
    DWORD before = timeGetTime();
    SDL_Delay(20);
    DWORD elapsed = timeGetTime() - before;
    EXPECT_GE(elapsed, 19u);
    EXPECT_LT(elapsed, 5000u);
}

}  // namespace
