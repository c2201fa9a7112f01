// What the web backend's files share among themselves: the page's options,
// the one browser thread's scheduling, the display and sound hooks. Not seen
// by the program.
//
// Everything runs on the page's one thread. The program's main thread is the
// wasm's own stack; a thread made with CreateThread is a fiber. The program's
// waits are the switch points: a fiber that would block hands control back
// to the main thread; the main thread, when it would block, first runs every
// fiber that can go on, then gives the browser its turn (an animation frame
// or a short sleep) and, when it gets control back, lets the sound device
// take what it needs before it looks again.
#pragma once

#include <cstdint>

#include "platform/emulation/display.h"
#include "platform/platform.h"

namespace webhost {

// From the page's address, read once before the program starts (its
// test-only refuse=WxHxB,... goes to the display's RefuseMode).
constexpr uint32_t CommandLineBytes = 256;
struct PageOptions {
    char commandLine[CommandLineBytes] = "\"vexmoor.exe\"";
};
extern PageOptions Options;
void ReadPageOptions();

// ---- kernel.cpp: the one thread's scheduling
// The browser's turn, then whatever became due meanwhile (sound blocks and
// the threads they wake). frame: wait for the next animation frame (the
// display's refresh); otherwise a short sleep.
void GiveBrowserTurn(bool frame);
// Runs every created thread that can go on, until each blocks again or ends.
void RunReadyThreads();
// The main thread gives the browser a turn when it has not had one for a
// while, so a loop that only polls never freezes the page.
void YieldIfOverdue();
[[noreturn]] void Park();  // the program has ended: nothing runs again

// ---- display.cpp
void DrawPendingPicture();  // in the animation frame: the picture of the last wait

// ---- sound.cpp
void SoundPump();           // the device takes the blocks it needs now
void SoundShutDown();       // silence at once (the program ends)
double SoundLatencyMs();    // play position to speaker, for the closing note

// ---- input.cpp
void StartInput();  // listeners on the page, after the window exists
void StopInput();

}  // namespace webhost
