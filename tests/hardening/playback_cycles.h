// The player's start, stop, free and load cycle, repeated on whichever sound
// device the test links: the player thread is made and ended a hundred times
// while it mixes. Run under ThreadSanitizer by scripts/extra-checks.sh.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "assets/assets.h"
#include "player/player.h"

namespace hardening {

constexpr uint32_t ProgramOptions = SixteenBitOutput | LongBuffer | HighPriorityThread | KeepImage;
constexpr int PlaybackCycles = 100;

// letPlay moves time on (virtual or real) so that the thread serves some
// notifications between the start and the stop. restartAfterStop starts odd
// cycles again on the same buffer, whose play position Stop left where it was.
inline void CyclePlayback(plat::HWND window, const std::function<void(int)>& letPlay,
                          bool restartAfterStop = true) {
    BuildPitchTables();
    ASSERT_EQ(LoadModule(ModuleImage, ModuleImageSize, nullptr, window, 44100, ProgramOptions, 7), 0u)
        << LoadModuleError();
    for (int cycle = 0; cycle < PlaybackCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(StartPlayback(), 0u);
        letPlay(cycle);
        // Every third cycle frees without a stop; some stop twice; odd
        // cycles start again after the stop (or try to while playing).
        const bool freeWhilePlaying = cycle % 3 == 2;
        if (!freeWhilePlaying) {
            StopPlayback();
            if (cycle % 4 == 1) StopPlayback();
        }
        EXPECT_EQ(PlayerFlags & Playing, freeWhilePlaying ? Playing : 0);
        if (restartAfterStop && cycle % 2 == 1) {
            ASSERT_EQ(StartPlayback(), freeWhilePlaying ? 1u : 0u) << "a restart";
            letPlay(cycle);
        }
        FreeModule();
        ASSERT_EQ(PlayerFlags & NotLoaded, NotLoaded);
        ASSERT_EQ(LoadModule(ModuleImage, ModuleImageSize, nullptr, window, 44100, ProgramOptions, 7), 0u)
            << LoadModuleError();
    }
    StopPlayback();
    FreeModule();
}

}  // namespace hardening
