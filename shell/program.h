// The program's process-wide values: the command-line flags and the one
// window, which ProgramEntry sets once before anything reads them, and the
// last message retrieved, whose wParam is the exit code of every way out.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern int32_t NoSound;        // 1 after "-nos": no player at all
extern int32_t NoKeys;         // 1 after "-nok": keys and buttons do nothing
extern plat::HWND MainWindow;  // the program's one window
extern plat::MSG Message;      // filled by the main loop's PeekMessageA and GetMessageA
