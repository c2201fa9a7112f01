// The text pages: typed off screen into the GlyphStore, flown in as a grid
// of cells, held until the text fade clears them.
#pragma once

#include <cstdint>

// The cells' places in the flat text plane; the uneven steps make the last
// fly-in step land on whole pixels 8 apart across and 10 apart down.
extern const int16_t CellBaseX[28];
extern const int16_t CellBaseY[7];

void BuildCellPositions();
// Consumes at most one PageText byte.
void WriteGlyph();
// 20 WriteGlyph calls: one frame's typing.
void WriteGlyphs();
void DrawTextGrid();
