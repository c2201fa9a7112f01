// The main loop and its frame pacing.
#pragma once

#include <cstdint>

extern int32_t AppActive;  // wParam of the last WM_ACTIVATEAPP; frames run while 1
extern int32_t Paused;     // 1 while paused: frames are presented, not run

[[noreturn]] void MainLoop();
