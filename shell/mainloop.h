// The main loop, frame pacing, the rate measurement and the orderly exit.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern int32_t AppActive;       // wParam of the last WM_ACTIVATEAPP; frames run while 1
extern int32_t Paused;          // 1 while paused: frames are presented, not run
extern uint32_t FrameCounter;   // intro frames since the last rate measurement
extern uint32_t FrameInterval;  // least milliseconds between two intro frames
extern char DigitBuffer[10];    // ten decimal digits, most significant first, no terminator
extern plat::MSG Message;       // the last message retrieved; its wParam is the exit code

[[noreturn]] void MainLoop();
void MeasureFrameRate();
void FormatDecimal10(uint32_t n);
// Appends the last four decimal digits of n without leading zeros at text;
// returns the position after the last character written (0 writes nothing).
char* AppendDecimal(uint32_t n, char* text);
[[noreturn]] void Shutdown();
