// A fresh intro for a benchmark, and the state of its dearest frame; shared
// by the intro's benchmarks and the whole frame's (bench/shell).
#pragma once

#include <cstring>

#include "intro/intro.h"
#include "intro/state.h"

namespace introbench {

// Every record at its start, the built-in palette expanded, then prepared.
inline void StartIntro() {
    Fade = {};
    Page = {};
    Board = {};
    std::memset(CurrentPalette, 0, sizeof CurrentPalette);
    ExpandSourcePalette();
    ExitRequest = 0;
    IntroPrepare();
}

// A full grid of 196 cells, each with a glyph of solid ink.
inline void FillGrid() {
    for (int cell = 0; cell < CellCount; ++cell) CellFlags[cell] = 1;
    std::memset(GlyphStore, 184, GlyphStoreBytes);
}

// The fly-in back at step 10, so that the next frame draws the whole grid.
inline void RestartFlight() {
    Page.FlyStep = 10;
    Page.FlyRepeat = 0;
    Page.FlyFinished = 0;
}

}  // namespace introbench
