// The text pages: the writer types 20 bytes of PageText a frame into the
// GlyphStore; when a page is complete the grid flies in over 64 precomputed
// steps, is drawn once more at the last step, and then stands until the text
// fade clears it and releases the writer.
#include <cstring>

#include "assets/assets.h"
#include "intro/state.h"
#include "intro/textpages.h"

const int16_t CellBaseX[GridColumns] = {
    -137, -126, -116, -107, -97, -88, -78, -68, -58, -49, -39, -30, -20, -10,
    1,    11,   21,   30,   40,  50,  59,  69,  79,  89,  98,  108, 117, 127,
};
const int16_t CellBaseY[GridRows] = {-46, -34, -22, -10, 4, 16, 28};

static_assert(GlyphStoreBytes <= CanvasWindowTop * ScreenWidth, "the glyph store lies above the canvas");
static_assert(sizeof(IntroFont) == GlyphHeight * 54 * GlyphWidth, "54 glyphs side by side in 7 rows");
static_assert(sizeof(CellPositions) == FlySteps * FlyStepBytes, "64 steps of 392 bytes");
static_assert(GlyphWidth == 8, "a glyph row is drawn as one 64-bit word");

namespace {

constexpr int FontGlyphCount = 54;
constexpr int FontRowBytes = FontGlyphCount * GlyphWidth;  // 432
constexpr int32_t FlyStartDistance = 4341;
constexpr int32_t FlyDistanceStep = 64;   // the grid comes this much closer per step
constexpr int32_t FlyStartAngle = 126;    // almost upside down (256 a turn)
constexpr int32_t FlyAngleStep = 2;
constexpr int32_t ProjectionScale = 256;  // screen = 256 v / z
constexpr int32_t FrameCentreColumn = 160;
constexpr int32_t FrameCentreRow = 100;

struct CellPoint {
    int16_t x, y;
};
// Only needed while the positions are built.
CellPoint CellBase[CellCount];

// The glyph of a character: its first place in IntroCharset; anything not
// there (a lower-case letter, say) is the blank glyph 0.
int GlyphOf(uint8_t character) {
    for (int g = 0; g < FontGlyphCount; ++g) {
        if (static_cast<uint8_t>(IntroCharset[g]) == character) {
            return g;
        }
    }
    return 0;
}

// Eight glyph bytes over eight canvas bytes, where the glyph's are not 0.
void DrawGlyphRow(uint8_t* target, const uint8_t* glyph) {
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t High = 0x8080808080808080ull;
    uint64_t in, out;
    std::memcpy(&in, glyph, 8);
    std::memcpy(&out, target, 8);
    // A byte's top bit ends up set exactly when the byte is not 0.
    const uint64_t set = (((in & Low7) + Low7) | in) & High;
    const uint64_t mask = (set >> 7) * 0xFF;
    out = (out & ~mask) | (in & mask);
    std::memcpy(target, &out, 8);
}

void EndPage() {
    Page.WriteRow = 0;
    Page.WriteColumn = 0;
    Page.FlagsCleared = 0;
    Page.TextWaiting = 0;
    Page.FlyFinished = 0;
    Page.FlyStep = 0;
    Page.PageComplete = 1;
}

}  // namespace

void BuildCellPositions() {
    for (int r = 0; r < GridRows; ++r) {
        for (int c = 0; c < GridColumns; ++c) {
            CellBase[GridColumns * r + c] = {CellBaseX[c], CellBaseY[r]};
        }
    }
    for (int i = 0; i < FlySteps; ++i) {
        const int32_t z = FlyStartDistance - FlyDistanceStep * i;
        const uint8_t angle = static_cast<uint8_t>(FlyStartAngle - FlyAngleStep * i);
        const int32_t s = SineTable[angle];
        const int32_t c = SineTable[static_cast<uint8_t>(angle + 64)];
        for (int cell = 0; cell < CellCount; ++cell) {
            const int32_t x = CellBase[cell].x, y = CellBase[cell].y;
            const int32_t x1 = (x * c - y * s) >> 7;  // arithmetic: rounds down
            const int32_t y1 = (x * s + y * c) >> 7;
            const int32_t column = x1 * ProjectionScale / z + FrameCentreColumn;
            const int32_t row = y1 * ProjectionScale / z + FrameCentreRow;
            CellPositions[i][cell] = static_cast<uint16_t>(row * ScreenWidth + column);
        }
    }
    std::memset(ScratchImage, 0, sizeof ScratchImage);
}

void WriteGlyph() {
    if (Page.PageComplete == 1) {
        return;
    }
    if (Page.FlagsCleared != 1) {
        std::memset(CellFlags, 0, sizeof CellFlags);
        Page.FlagsCleared = 1;
    }
    // A text without its end byte reads as ended at its last byte.
    const uint8_t b = Page.TextCursor < Page.PageSourceLength ? Page.PageSource[Page.TextCursor] : TextEnd;
    if (b == LineEnd) {
        ++Page.WriteRow;
        Page.WriteColumn = 0;
        ++Page.TextCursor;
        return;
    }
    if (b == PageEnd || b == TextEnd) {
        Page.TextCursor = b == PageEnd ? Page.TextCursor + 1 : 0;
        EndPage();
        return;
    }
    // A character beyond the 7 x 28 grid takes no cell: it is read and dropped.
    if (Page.WriteRow < GridRows && Page.WriteColumn < GridColumns) {
        const int cell = GridColumns * Page.WriteRow + Page.WriteColumn;
        const int g = GlyphOf(b);
        CellFlags[cell] = 1;  // also for a space
        uint8_t* image = GlyphStore + GlyphBytes * cell;
        for (int y = 0; y < GlyphHeight; ++y) {
            std::memcpy(image + GlyphWidth * y, IntroFont + FontRowBytes * y + GlyphWidth * g, GlyphWidth);
        }
    }
    ++Page.WriteColumn;
    ++Page.TextCursor;
}

void WriteGlyphs() {
    for (int n = 0; n < GlyphsPerFrame; ++n) {
        WriteGlyph();
    }
}

void DrawTextGrid() {
    if (Page.TextWaiting == 1) {
        return;
    }
    if (Page.FlyRepeat == 1) {
        --Page.FlyStep;
        Page.FlyFinished = 1;
    } else if (Page.FlyFinished == 1) {
        return;
    }
    for (int y = 0; y < CanvasWindowRows; ++y) {
        std::memset(ScratchImage + (CanvasWindowTop + y) * ScreenWidth + CanvasWindowLeft, 0, CanvasWindowWidth);
    }
    const uint16_t* positions = CellPositions[Page.FlyStep];
    // Later cells are drawn over earlier ones; glyph bytes of 0 are transparent.
    for (int cell = 0; cell < CellCount; ++cell) {
        if (CellFlags[cell] == 0) {
            continue;
        }
        const uint8_t* image = GlyphStore + GlyphBytes * cell;
        uint8_t* target = ScratchImage + CanvasGlyphOffset + positions[cell];
        for (int y = 0; y < GlyphHeight; ++y, target += ScreenWidth, image += GlyphWidth) {
            DrawGlyphRow(target, image);
        }
    }
    // The whole window is replaced, background included.
    for (int y = 0; y < CanvasCopyRows; ++y) {
        std::memcpy(ScreenBuffer + (TextWindowTop + y) * ScreenWidth + TextWindowLeft,
                    ScratchImage + (CanvasWindowTop + y) * ScreenWidth + CanvasWindowLeft, CanvasWindowWidth);
    }
    StatusNumber = static_cast<uint32_t>(Page.FlyStep) * FlyStepBytes;
    ++Page.FlyStep;
    if (Page.FlyStep == FlySteps) {
        if (Page.FlyRepeat == 1) {
            Page.FlyRepeat = 0;
            Fade.HoldBlocked = 0;  // the hold may begin
        } else {
            Page.FlyRepeat = 1;
        }
    }
}
