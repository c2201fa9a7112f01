// State and operations that the loader shell shares with the intro and the
// module player's callers. All of it lives on the main thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// 0 while running; 1 after Esc, 2 after a left-button release, 3 after a
// right-button release; -1 when the program is to leave now.
extern int32_t ExitRequest;

// Published by the intro's palette steps and text draw, shown by the status
// line as ten digits.
extern uint32_t StatusNumber;

// The display mode in use and the overlay's drawing target.
struct DisplayDescriptor {
    uint32_t modeWidth;     // 320 or 640
    uint32_t modeHeight;    // 240 or 480
    uint32_t modeBits;      // 8
    uint8_t* targetPixels;  // the image the overlay draws into
    uint32_t targetOffset;  // byte offset of the overlay's area in it
    uint32_t targetPitch;   // pixels from one row to the next
    uint32_t targetWidth;   // pixels
    uint32_t targetHeight;  // rows
    uint32_t targetBits;    // 8
    uint32_t inkIndex;      // overlay font's set pixels
    uint32_t paperIndex;    // font's clear pixels and the bars
};
extern DisplayDescriptor Display;

// Command-line flags (0 or 1) and the program's one window.
extern int32_t NoSound;
extern int32_t NoKeys;
extern plat::HWND MainWindow;

// The display palette as shown (all black at start) and the colours the
// fade-in reaches.
extern plat::PALETTEENTRY CurrentPalette[256];
extern plat::PALETTEENTRY TargetPalette[256];

// SourcePalette (6-bit) into TargetPalette (times 4, flags 0).
void ExpandSourcePalette();
// All 256 CurrentPalette entries to the display, at once.
void UploadPalette();
