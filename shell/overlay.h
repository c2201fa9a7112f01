// The overlay: a status line sliding in at the top and a credits ticker at
// the bottom, drawn over the intro's picture while shown.
#pragma once

#include <cstdint>

constexpr int StatusLineSize = 48;  // characters; the line uses 40 columns
constexpr int ModeTextColumn = 6;   // where the mode text starts
constexpr int OverlayBarRows = 10;  // the bars' full height, and a glyph's
constexpr int LoaderGlyphCount = 42;
constexpr int LoaderGlyphWidth = 8;
constexpr int GlyphStripPitch = LoaderGlyphCount * LoaderGlyphWidth;  // 336

extern int32_t OverlayVisible;  // DrawOverlay runs after each intro frame while 1
extern char StatusLine[StatusLineSize];  // starts " V1.8" and blanks
extern uint32_t ModeTextLength;          // characters of the mode text at column 6

extern int32_t SlidePosition;   // 0 to 10: the height in rows of each bar
extern int32_t SlideDirection;  // 1 slides in; -1 after Space or 0 after an exit slide out
extern uint32_t TickerStart;    // TickerText index of the leftmost, partly shown character
extern uint32_t TickerScroll;   // 0 to 7: its pixel columns already off the left edge
// The loader font as palette indices: glyph g at bytes 8g to 8g + 7 of each
// of the 10 rows; ink where a font bit is set, paper elsewhere.
extern uint8_t GlyphStrip[OverlayBarRows * GlyphStripPitch];

// Once, after the display set-up: "320X240X8 " (the mode in Display) into
// the status line from ModeTextColumn, its length into ModeTextLength.
void WriteModeText();
// Once, after the intro's preparation: aims the overlay at the ScreenBuffer
// (the target fields of the DisplayDescriptor) and builds the GlyphStrip.
void PrepareOverlay();
void DrawOverlay();
// Space.
void ToggleOverlay();
// Esc or a mouse button: slide a shown overlay out.
void DismissOverlay();
