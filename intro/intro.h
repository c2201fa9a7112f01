// The intro effects as the loader shell sees them.
#pragma once

#include <cstdint>

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 240;

// The picture: 240 rows of 320 palette indices, index 0 the background.
// The intro draws it, the overlay draws over it, presentation copies it.
extern uint8_t ScreenBuffer[ScreenWidth * ScreenHeight];

// Once, near the end of the display set-up: sets the overlay's target in
// Display, unpacks the logo, prerenders the strip, computes text positions.
void IntroPrepare();
// Once per paced frame.
void IntroFrame();
