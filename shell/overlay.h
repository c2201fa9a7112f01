// The overlay: a status line sliding in at the top and a credits ticker at
// the bottom, drawn over the intro's picture while shown.
#pragma once

#include <cstdint>

constexpr int StatusLineSize = 48;  // characters; the line uses 40 columns

extern int32_t OverlayVisible;  // DrawOverlay runs after each intro frame while 1
extern char StatusLine[StatusLineSize];  // starts " V1.8" and blanks
extern uint32_t ModeTextLength;          // characters of the mode text at column 6

void PrepareOverlay();
void DrawOverlay();
void ToggleOverlay();
void DismissOverlay();
