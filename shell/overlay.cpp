// The status line (version, display mode, frame rate, the intro's number)
// and the credits ticker, on two bars that slide in from the top and bottom
// edges over ten frames. Drawn into the target that PrepareOverlay sets in
// the DisplayDescriptor, the ScreenBuffer, which the intro's next frame
// repaints under the bars.
#include "shell/overlay.h"

#include <cstring>

#include "assets/assets.h"
#include "intro/intro.h"
#include "shell/decimal.h"
#include "shell/display.h"

int32_t OverlayVisible = 0;
char StatusLine[StatusLineSize] = " V1.8                                          ";
uint32_t ModeTextLength = 0;
int32_t SlidePosition = 0;
int32_t SlideDirection = 1;
uint32_t TickerStart = 0;
uint32_t TickerScroll = 0;
uint8_t GlyphStrip[OverlayBarRows * GlyphStripPitch];

static_assert(sizeof(LoaderFont) == OverlayBarRows * LoaderGlyphCount, "42 glyphs of 10 one-byte rows");

namespace {

constexpr int32_t SlideIn = 1;
constexpr int32_t SlideOut = -1;
constexpr int32_t SlideDismissed = 0;
constexpr int RateDigits = 3;  // the last three digits of the measured rate
constexpr int NumberDigits = 10;
constexpr char FpsText[] = " FPS";
constexpr int FpsLength = sizeof(FpsText) - 1;

uint32_t RowBytes = 0;    // target width in bytes
uint32_t PitchBytes = 0;  // target row distance in bytes
uint8_t* OverlayBase() { return Display.targetPixels + Display.targetOffset; }

// A character's glyph: its place in LoaderCharset; anything else, the 0
// byte included, is the blank glyph 0. Looked up in a table made once.
uint8_t GlyphOfCharacter[256];

void BuildGlyphLookup() {
    std::memset(GlyphOfCharacter, 0, sizeof GlyphOfCharacter);
    for (int g = LoaderGlyphCount - 1; g >= 0; --g) {  // the first match wins
        GlyphOfCharacter[static_cast<uint8_t>(LoaderCharset[g])] = static_cast<uint8_t>(g);
    }
}

int LoaderGlyph(char character) { return GlyphOfCharacter[static_cast<uint8_t>(character)]; }

int StatusColumns() {
    const int columns = static_cast<int>(RowBytes / LoaderGlyphWidth);
    return columns < StatusLineSize ? columns : StatusLineSize;
}

void ComposeStatusLine() {
    const int columns = StatusColumns();
    const int numberColumn = columns - 1 - NumberDigits;
    // A mode text too long for the line gives way to the number.
    int rateColumn = ModeTextColumn + static_cast<int>(ModeTextLength);
    const int rateEnd = rateColumn + RateDigits + FpsLength;
    if (rateEnd <= numberColumn) {
        std::memcpy(StatusLine + rateColumn, DigitBuffer + sizeof(DigitBuffer) - RateDigits, RateDigits);
        rateColumn += RateDigits;
        std::memcpy(StatusLine + rateColumn, FpsText, FpsLength);
    }
    if (numberColumn < 0) {
        return;
    }
    uint32_t n = StatusNumber;
    for (int i = NumberDigits - 1; i >= 0; --i, n /= 10) {
        StatusLine[numberColumn + i] = static_cast<char>('0' + n % 10);
    }
    StatusLine[columns - 1] = 0;  // the end of the line
}

void FillBarRows(uint8_t* first, int rows, uint8_t paper) {
    for (int y = 0; y < rows; ++y) {
        std::memset(first + y * PitchBytes, paper, RowBytes);
    }
}

// Glyph rows [firstRow, firstRow + rows), columns [firstColumn, firstColumn
// + width) of glyph g, to target rows starting at out.
void CopyGlyph(uint8_t* out, int g, int firstRow, int rows, int firstColumn, int width) {
    const uint8_t* in = GlyphStrip + firstRow * GlyphStripPitch + g * LoaderGlyphWidth + firstColumn;
    for (int y = 0; y < rows; ++y) {
        std::memcpy(out + y * PitchBytes, in + y * GlyphStripPitch, static_cast<size_t>(width));
    }
}

// The ticker reads on from the text's start whenever it meets the 0 byte.
char NextTickerCharacter(uint32_t& index) {
    if (index >= TickerTextLength || TickerText[index] == 0) {
        index = 0;
    }
    return TickerText[index++];
}

void DrawStatusLine(int rows) {
    uint8_t* out = OverlayBase();
    const int end = StatusColumns() - 1;
    for (int c = 0; c < end; ++c) {  // a 0 byte in the line draws as the blank
        CopyGlyph(out + c * LoaderGlyphWidth, LoaderGlyph(StatusLine[c]), OverlayBarRows - rows, rows, 0,
                  LoaderGlyphWidth);
    }
}

void DrawTicker(int rows) {
    const int width = static_cast<int>(RowBytes);
    const int whole = width / LoaderGlyphWidth - 1;
    const int k = static_cast<int>(TickerScroll % LoaderGlyphWidth);
    uint8_t* out = OverlayBase() + (Display.targetHeight - rows) * PitchBytes;
    uint32_t index = TickerStart;
    CopyGlyph(out, LoaderGlyph(NextTickerCharacter(index)), 0, rows, k, LoaderGlyphWidth - k);
    int x = LoaderGlyphWidth - k;
    for (int n = 0; n < whole; ++n, x += LoaderGlyphWidth) {
        CopyGlyph(out + x, LoaderGlyph(NextTickerCharacter(index)), 0, rows, 0, LoaderGlyphWidth);
    }
    if (k > 0) {
        CopyGlyph(out + (width - k), LoaderGlyph(NextTickerCharacter(index)), 0, rows, 0, k);
    }
}

void AdvanceTicker() {
    if (TickerStart >= TickerTextLength || TickerText[TickerStart] == 0) {
        TickerStart = 0;
    }
    ++TickerScroll;
    if (TickerScroll == LoaderGlyphWidth) {
        TickerScroll = 0;
        ++TickerStart;
    }
}

}  // namespace

void WriteModeText() {
    char* start = StatusLine + ModeTextColumn;
    char* p = AppendDecimal(Display.modeWidth, start);
    *p++ = 'X';
    p = AppendDecimal(Display.modeHeight, p);
    *p++ = 'X';
    p = AppendDecimal(Display.modeBits, p);
    *p++ = ' ';
    ModeTextLength = static_cast<uint32_t>(p - start);
}

void PrepareOverlay() {
    // The overlay draws into the ScreenBuffer, one byte per pixel.
    Display.targetPixels = ScreenBuffer;
    Display.targetOffset = 0;
    Display.targetPitch = ScreenWidth;
    Display.targetWidth = ScreenWidth;
    Display.targetHeight = ScreenHeight;
    Display.targetBits = 8;
    Display.inkIndex = 255;
    Display.paperIndex = 1;

    RowBytes = Display.targetWidth;
    PitchBytes = Display.targetPitch;
    const uint8_t ink = static_cast<uint8_t>(Display.inkIndex);
    const uint8_t paper = static_cast<uint8_t>(Display.paperIndex);
    BuildGlyphLookup();
    for (int r = 0; r < OverlayBarRows; ++r) {
        for (int g = 0; g < LoaderGlyphCount; ++g) {
            const uint8_t bits = LoaderFont[r * LoaderGlyphCount + g];
            uint8_t* out = GlyphStrip + r * GlyphStripPitch + g * LoaderGlyphWidth;
            for (int b = 0; b < LoaderGlyphWidth; ++b) {
                out[b] = (bits & (0x80u >> b)) != 0 ? ink : paper;
            }
        }
    }
}

void DrawOverlay() {
    ComposeStatusLine();
    if (SlideDirection == SlideIn) {
        if (SlidePosition < OverlayBarRows) ++SlidePosition;
    } else if (SlidePosition > 0) {
        --SlidePosition;
    }
    if (SlidePosition == 0) {
        return;  // out of sight: the ticker stands still
    }
    const int rows = SlidePosition;
    const uint8_t paper = static_cast<uint8_t>(Display.paperIndex);
    FillBarRows(OverlayBase(), rows, paper);
    FillBarRows(OverlayBase() + (Display.targetHeight - rows) * PitchBytes, rows, paper);
    // The status line enters from above (its lowest rows first), the ticker
    // from below (its top rows first).
    DrawStatusLine(rows);
    DrawTicker(rows);
    AdvanceTicker();
}

void ToggleOverlay() {
    if (SlideDirection != SlideIn) {
        if (SlidePosition == 0) SlideDirection = SlideIn;
        return;
    }
    if (SlidePosition == 0) {
        OverlayVisible = OverlayVisible == 1 ? 0 : 1;
    } else if (SlidePosition == OverlayBarRows) {
        SlideDirection = SlideOut;
    }
}

void DismissOverlay() {
    if (OverlayVisible != 0) {
        SlideDirection = SlideDismissed;
    }
}
