// The intro as its host sees it: what it draws and publishes, the one input
// it reads, and its two entry points. The host's side of the bargain is in
// intro/host.h.
#pragma once

#include <cstdint>

#include "platform/platform.h"  // PALETTEENTRY, a plain record

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 240;

// The picture: 240 rows of 320 palette indices, index 0 the background.
// The intro draws it, the overlay draws over it, presentation copies it.
extern uint8_t ScreenBuffer[ScreenWidth * ScreenHeight];

// The display palette as shown (all black at start), which the fades change
// and hand to the host, and the colours the fade-in reaches.
extern plat::PALETTEENTRY CurrentPalette[256];
extern plat::PALETTEENTRY TargetPalette[256];

// Published by the palette steps and the text draw, shown by the host's
// status line as ten digits.
extern uint32_t StatusNumber;

// The viewer's wish to leave, as the host reports it: 0 while running; 1
// after Esc, 2 after a left-button release, 3 after a right-button release.
// The intro answers -1 on the frame its exit fade reaches black: the program
// is to leave now.
extern int32_t ExitRequest;

// SourcePalette (6-bit) into TargetPalette (times 4, flags 0).
void ExpandSourcePalette();
// Once, before the first frame: unpacks the logo, prerenders the strip,
// computes the text positions.
void IntroPrepare();
// Once per paced frame.
void IntroFrame();
