// The overlay: the status line's composition, Space's state table, the bars
// sliding over ten frames, and the ticker's pieces and wrap. Glyph identity
// and columns are read back through patterns written into the GlyphStrip, so
// the checks hold whatever the loader font looks like.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assets/assets.h"
#include "intro/intro.h"
#include "shell/decimal.h"
#include "shell/display.h"
#include "shell/overlay.h"
#include "tests/intro/fixture.h"

namespace {

constexpr uint8_t Paper = 1;
constexpr uint8_t Untouched = 0xEE;

uint8_t Pixel(int x, int y) { return ScreenBuffer[320 * y + x]; }

// Every glyph pixel tells its glyph: 100 + g.
void GlyphPattern() {
    for (int r = 0; r < 10; ++r)
        for (int g = 0; g < 42; ++g) std::memset(GlyphStrip + 336 * r + 8 * g, 100 + g, 8);
}
// Every glyph pixel tells its row and column: 16 r + x + 16 (never the paper).
void RowColumnPattern() {
    for (int r = 0; r < 10; ++r)
        for (int g = 0; g < 42; ++g)
            for (int x = 0; x < 8; ++x) GlyphStrip[336 * r + 8 * g + x] = uint8_t(16 * r + x + 16);
}
int GlyphIndex(char c) {
    const char* at = std::strchr(LoaderCharset, c);
    return c != 0 && at != nullptr ? int(at - LoaderCharset) : 0;
}

// The overlay's state back to program start, then PrepareOverlay after the
// intro's preparation, as the start-up runs them.
void StartOverlay() {
    Display = DisplayDescriptor{};
    Display.modeWidth = 320;
    Display.modeHeight = 240;
    Display.modeBits = 8;
    OverlayVisible = 0;
    SlidePosition = 0;
    SlideDirection = 1;
    TickerStart = 0;
    TickerScroll = 0;
    std::memset(StatusLine, ' ', StatusLineSize - 1);
    std::memcpy(StatusLine, " V1.8", 5);
    StatusLine[StatusLineSize - 1] = 0;
    ModeTextLength = 0;
    std::memset(DigitBuffer, '0', sizeof DigitBuffer);
    PrepareOverlay();
}

class Overlay : public ::testing::Test {
protected:
    void SetUp() override {
        introtest::StartIntro();
        StartOverlay();
        std::memset(ScreenBuffer, Untouched, sizeof ScreenBuffer);
    }
    void Show() {
        ToggleOverlay();
        for (int i = 0; i < 10; ++i) DrawOverlay();
        ASSERT_EQ(SlidePosition, 10);
    }
};

TEST_F(Overlay, GlyphStripIsTheFontInInkAndPaper) {
    for (int r = 0; r < 10; ++r)
        for (int g = 0; g < 42; ++g)
            for (int b = 0; b < 8; ++b)
                ASSERT_EQ(GlyphStrip[336 * r + 8 * g + b], (LoaderFont[42 * r + g] & (0x80 >> b)) ? 255 : 1)
                    << "row " << r << " glyph " << g << " bit " << b;
}

TEST_F(Overlay, StatusLineReadsVersionModeRateAndNumber) {
    std::memcpy(StatusLine + 6, "320X240X8 ", 10);
    ModeTextLength = 10;
    std::memcpy(DigitBuffer, "0000000060", 10);
    StatusNumber = 1;
    OverlayVisible = 1;
    DrawOverlay();
    EXPECT_EQ(std::string(StatusLine), " V1.8 320X240X8 060 FPS      0000000001");
    std::memcpy(DigitBuffer, "0000001235", 10);
    StatusNumber = 4294967295u;
    DrawOverlay();
    EXPECT_EQ(std::string(StatusLine), " V1.8 320X240X8 235 FPS      4294967295");
}

TEST_F(Overlay, SpaceStateTable) {
    struct Row {
        const char* state;
        int32_t visible, direction, position;
        int32_t visibleAfter, directionAfter;
    };
    const Row rows[] = {
        {"hidden: arms", 0, 1, 0, 1, 1},
        {"armed: hides", 1, 1, 0, 0, 1},
        {"sliding in: nothing", 1, 1, 5, 1, 1},
        {"shown: slides out", 1, 1, 10, 1, -1},
        {"sliding out: nothing", 1, -1, 4, 1, -1},
        {"dismissed, sliding out: nothing", 1, 0, 7, 1, 0},
        {"slid out: arms", 1, -1, 0, 1, 1},
        {"dismissed, slid out: arms", 1, 0, 0, 1, 1},
    };
    for (const Row& r : rows) {
        OverlayVisible = r.visible;
        SlideDirection = r.direction;
        SlidePosition = r.position;
        ToggleOverlay();
        EXPECT_EQ(OverlayVisible, r.visibleAfter) << r.state;
        EXPECT_EQ(SlideDirection, r.directionAfter) << r.state;
        EXPECT_EQ(SlidePosition, r.position) << r.state;
    }
    // Two presses in one frame after sliding out: armed, then hidden.
    OverlayVisible = 1;
    SlideDirection = -1;
    SlidePosition = 0;
    ToggleOverlay();
    ToggleOverlay();
    EXPECT_EQ(OverlayVisible, 0);
    // Dismissing only acts on a visible overlay.
    OverlayVisible = 0;
    SlideDirection = 1;
    DismissOverlay();
    EXPECT_EQ(SlideDirection, 1);
    OverlayVisible = 1;
    DismissOverlay();
    EXPECT_EQ(SlideDirection, 0);
}

TEST_F(Overlay, BarsSlideInAndOutOverTenFramesWithGlyphRowsFromTheEdges) {
    RowColumnPattern();
    ToggleOverlay();
    for (int p = 1; p <= 10; ++p) {
        std::memset(ScreenBuffer, Untouched, sizeof ScreenBuffer);
        const int k = int(TickerScroll);
        DrawOverlay();
        ASSERT_EQ(SlidePosition, p);
        ToggleOverlay();  // a press while sliding in changes nothing
        for (int y = 0; y < 240; ++y) {
            const bool top = y < p, bottom = y >= 240 - p;
            if (!top && !bottom) {
                ASSERT_EQ(Pixel(0, y), Untouched) << p << " " << y;
                continue;
            }
            // The status line's lowest rows show first; the ticker's top rows.
            const int glyphRow = top ? 10 - p + y : y - (240 - p);
            // Ticker pixel x shows column (x + k) mod 8 of its character.
            ASSERT_EQ(Pixel(1, y), 16 * glyphRow + (top ? 1 : (1 + k) % 8) + 16) << "slide " << p << " row " << y;
            ASSERT_EQ(Pixel(315, y), top ? Paper : 16 * glyphRow + (315 + k) % 8 + 16) << "slide " << p << " row " << y;
        }
    }
    ToggleOverlay();
    EXPECT_EQ(SlideDirection, -1);
    for (int p = 9; p >= 0; --p) {
        std::memset(ScreenBuffer, Untouched, sizeof ScreenBuffer);
        const uint32_t start = TickerStart, scroll = TickerScroll;
        DrawOverlay();
        ToggleOverlay();
        ASSERT_EQ(SlidePosition, p);
        ASSERT_EQ(SlideDirection, p == 0 ? 1 : -1) << "Space acts again once slid out";
        if (p == 0) {
            // Out of sight: nothing drawn and the ticker stands still.
            for (uint8_t b : ScreenBuffer) ASSERT_EQ(b, Untouched);
            EXPECT_EQ(TickerStart, start);
            EXPECT_EQ(TickerScroll, scroll);
        } else {
            ASSERT_EQ(Pixel(0, p - 1), 16 * 9 + 16);
            ASSERT_EQ(Pixel(0, p), Untouched);
        }
    }
}

TEST_F(Overlay, ShownBarsHoldTheStatusGlyphsAndOnlyPaperAtTheTopRight) {
    GlyphPattern();
    std::memcpy(StatusLine + 6, "320X240X8 ", 10);
    ModeTextLength = 10;
    StatusLine[25] = 'a';  // not in the character set: the blank
    StatusLine[26] = 0;    // nor is a 0 byte, which does not end the line
    Show();
    ASSERT_EQ(StatusLine[39], 0);
    const std::string line(StatusLine, 39);
    for (int c = 0; c < 39; ++c)
        for (int y = 0; y < 10; ++y) ASSERT_EQ(Pixel(8 * c + 3, y), 100 + GlyphIndex(line[c])) << "column " << c;
    EXPECT_EQ(Pixel(8 * 25, 0), 100) << "a character outside the set draws as the blank";
    EXPECT_EQ(Pixel(8 * 29, 0), 100 + GlyphIndex('0')) << "the number is drawn after the 0 byte";
    for (int y = 0; y < 10; ++y)
        for (int x = 312; x < 320; ++x) ASSERT_EQ(Pixel(x, y), Paper);
    EXPECT_EQ(Pixel(0, 10), Untouched);
    EXPECT_EQ(Pixel(0, 229), Untouched);
    // Ten draws: the last began one character in.
    EXPECT_EQ(Pixel(0, 230), 100 + GlyphIndex(TickerText[1]));
}

// Column of each ticker pixel across the line, read from the pattern.
std::string TickerColumns() {
    std::string columns;
    for (int x = 0; x < 320; ++x) columns += char('0' + (Pixel(x, 230) - 16));
    return columns;
}

TEST_F(Overlay, TickerPiecesAtScroll0And3) {
    RowColumnPattern();
    Show();
    std::string whole;
    for (int i = 0; i < 40; ++i) whole += "01234567";
    TickerScroll = 0;
    DrawOverlay();
    EXPECT_EQ(TickerColumns(), whole) << "40 whole characters";
    EXPECT_EQ(TickerScroll, 1u);
    TickerScroll = 3;
    DrawOverlay();
    std::string pieces = "34567";
    for (int i = 0; i < 39; ++i) pieces += "01234567";
    pieces += "012";
    EXPECT_EQ(TickerColumns(), pieces) << "a 5-pixel piece, 39 whole characters, a 3-pixel piece";
    EXPECT_EQ(TickerScroll, 4u);
}

TEST_F(Overlay, TickerMovesOnePixelAFrameAndWrapsToTheTextStart) {
    GlyphPattern();
    Show();
    const uint32_t length = uint32_t(TickerTextLength);
    TickerStart = length - 5;
    TickerScroll = 0;
    DrawOverlay();
    for (int i = 0; i < 40; ++i) {
        const char expected = i < 5 ? TickerText[length - 5 + i] : TickerText[(i - 5) % length];
        ASSERT_EQ(Pixel(8 * i + 4, 235), 100 + GlyphIndex(expected)) << "character " << i;
    }
    // Scroll through the end of the text: after its last character the
    // start is 0 again.
    for (int f = 1; f < 8 * 5; ++f) DrawOverlay();
    EXPECT_EQ(TickerStart, length);
    EXPECT_EQ(TickerScroll, 0u);
    DrawOverlay();
    EXPECT_EQ(TickerStart, 0u);
    EXPECT_EQ(TickerScroll, 1u);
    EXPECT_EQ(Pixel(0, 235), 100 + GlyphIndex(TickerText[0]));
}

TEST_F(Overlay, TheIntrosNextFrameRepaintsTheBarRows) {
    Show();
    IntroFrame();
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(Pixel(x, 0), 0) << "rows 0 to 9 are cleared";
        ASSERT_NE(Pixel(x, 239), Paper) << "rows 170 to 239 hold the strip";
    }
}

}  // namespace
