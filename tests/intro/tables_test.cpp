// The built-in tables against their definitions, and the data formats the
// intro's code relies on (whatever the artwork's pictures are).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "assets/assets.h"
#include "fixture.h"
#include "intro/logo.h"
#include "intro/state.h"

namespace {

// Compares the built-in tables with formulas, and the pages, fonts, palette and logo with the
// sizes and limits that indexing into them depends on. Table and data checks read the arrays
// directly. The logo tests call ResetIntro first: one runs UnpackLogo on the real planes, the
// other fills LogoImage with a pattern, so that DrawLogo is checked apart from the artwork.
TEST(Tables, SineTableIsRoundedSineOfAmplitude127) {
    for (int i = 0; i < 256; ++i) {
        // Entry 32 is 127 * sin(45 degrees) = 89.8, stored as 90.
        const int expected = static_cast<int>(std::lround(127.0 * std::sin(2.0 * M_PI * i / 256.0)));
        ASSERT_EQ(SineTable[i], expected) << "entry " << i;
        // A signed byte can hold -128 but not its negation, so the amplitude stops at 127.
        ASSERT_NE(SineTable[i], -128) << "entry " << i;
    }
    EXPECT_EQ(SineTable[0], 0);
    EXPECT_EQ(SineTable[64], 127);
    EXPECT_EQ(SineTable[128], 0);
    EXPECT_EQ(SineTable[192], -127);
}

TEST(Tables, TriangleListCoversTheDarkSquaresInOrder) {
    std::vector<uint8_t> expected;
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) {
            // Squares with an even r + c are kept: 41 of the 81, at six bytes each, gives 246
            // bytes.
            if ((r + c) % 2 != 0) continue;
            // Nine squares need ten corners a row, so v + 1 is the corner to the right and v + 10
            // the one below.
            const int v = 10 * r + c;
            // Two triangles share the diagonal from v + 1 to v + 10; the square at row 0, column 2
            // gives 2, 3, 12 and 3, 12, 13.
            for (int k : {v, v + 1, v + 10, v + 1, v + 10, v + 11}) expected.push_back(uint8_t(k));
        }
    }
    // Must stop the test on a mismatch, or the loop below could read past the end of TriangleList.
    ASSERT_EQ(expected.size(), sizeof TriangleList);
    EXPECT_EQ(std::vector<uint8_t>(TriangleList, TriangleList + 12),
              (std::vector<uint8_t>{0, 1, 10, 1, 10, 11, 2, 3, 12, 3, 12, 13}));
    EXPECT_EQ(std::vector<uint8_t>(TriangleList + 240, TriangleList + 246),
              (std::vector<uint8_t>{88, 89, 98, 89, 98, 99}));
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(TriangleList[i], expected[i]) << "byte " << i;
}

TEST(Tables, ModeTableAndCharacterSets) {
    EXPECT_EQ(ModeTable[0].width, 320);
    EXPECT_EQ(ModeTable[0].height, 240);
    EXPECT_EQ(ModeTable[0].bits, 8);
    EXPECT_EQ(ModeTable[1].width, 640);
    EXPECT_EQ(ModeTable[1].height, 480);
    EXPECT_EQ(ModeTable[1].bits, 8);
    EXPECT_EQ(ModeTable[2].width, 0);
    EXPECT_STREQ(IntroCharset, " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789*-;/><?!:'.()+%=,");
    EXPECT_EQ(std::strlen(IntroCharset), 54u);
    EXPECT_STREQ(LoaderCharset, " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ@.:/-");
    EXPECT_EQ(std::strlen(LoaderCharset), 42u);
    // The space at index 0 moves digit d to index d + 1 and puts the letters at 11 to 36.
    EXPECT_EQ(LoaderCharset[1], '0');
    EXPECT_EQ(LoaderCharset[11], 'A');
    EXPECT_EQ(LoaderCharset[37], '@');
    EXPECT_EQ(LoaderCharset[41], '-');
}

// The page text's limits are the writer's contract: it does not check them.
TEST(BuiltInData, PagesKeepToTheGridAndTheCharacterSet) {
    const auto pages = introtest::Pages();
    ASSERT_EQ(pages.size(), 4u);
    const size_t bytes[4] = {120, 118, 175, 78};
    size_t total = 0;
    for (size_t p = 0; p < 4; ++p) {
        const auto& page = pages[p];
        EXPECT_EQ(page.size(), bytes[p]) << "page " << p + 1;
        total += page.size();
        EXPECT_EQ(page.back(), p < 3 ? 0x02 : 0x00) << "page " << p + 1;
        ASSERT_GE(page.size(), 2u);
        EXPECT_EQ(page[page.size() - 2], 0x01) << "page " << p + 1 << " ends its last line";
        int lines = 0, column = 0;
        // The last byte is left out because the page's end mark is not in IntroCharset.
        for (size_t i = 0; i + 1 < page.size(); ++i) {
            const uint8_t b = page[i];
            if (b == 0x01) {
                ++lines;
                column = 0;
                continue;
            }
            ASSERT_NE(std::strchr(IntroCharset, b), nullptr) << "page " << p + 1 << " byte " << i;
            // strchr also finds the string's terminating zero, so a stray 0 byte would pass the
            // check above.
            ASSERT_NE(b, 0);
            ++column;
            ASSERT_LE(column, 28) << "page " << p + 1 << " line " << lines + 1;
            // Tested on characters only, so the line end that closes a seventh line may bring the
            // count to 7.
            ASSERT_LT(lines, 7) << "page " << p + 1;
        }
    }
    EXPECT_EQ(total, sizeof PageText);
}

TEST(BuiltInData, FontsKeepTheirBlankRowsAndColumns) {
    for (int g = 0; g < 54; ++g) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 8; ++x) {
                // The 54 glyphs lie side by side, 54 * 8 = 432 bytes a pixel row: glyph 1, row 2,
                // column 3 is byte 864 + 8 + 3 = 875.
                const uint8_t b = IntroFont[432 * y + 8 * g + x];
                ASSERT_TRUE(b == 0 || b == TextColour) << "glyph " << g;
                if (x == 7 || g == 0) {
                    ASSERT_EQ(b, 0) << "glyph " << g << " row " << y;
                }
            }
        }
    }
    for (int g = 0; g < 42; ++g) {
        EXPECT_EQ(LoaderFont[g], 0) << "glyph " << g << " row 0";
        EXPECT_EQ(LoaderFont[9 * 42 + g], 0) << "glyph " << g << " row 9";
        // LoaderFont packs a glyph row into one byte, with bit 0 as column 7.
        for (int r = 0; r < 10; ++r) EXPECT_EQ(LoaderFont[r * 42 + g] & 1, 0) << "glyph " << g << " column 7";
    }
    ASSERT_GE(TickerTextLength, 1u);
    EXPECT_EQ(TickerText[TickerTextLength], 0);
    for (size_t i = 0; i < TickerTextLength; ++i)
        ASSERT_NE(std::strchr(LoaderCharset, TickerText[i]), nullptr) << "ticker character " << i;
}

TEST(BuiltInData, PaletteEntriesTheCodeRelyOn) {
    for (uint8_t v : SourcePalette) ASSERT_LE(v, 63);
    auto entry = [](int i) {
        // Three bytes an entry, so entry 184 starts at byte 552.
        return std::vector<int>{SourcePalette[3 * i], SourcePalette[3 * i + 1], SourcePalette[3 * i + 2]};
    };
    EXPECT_EQ(entry(0), (std::vector<int>{44, 31, 55}));
    EXPECT_EQ(entry(1), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(entry(184), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(entry(255), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(entry(185), entry(0)) << "the strip's far row is the background";
}

// DrawLogo copies the logo as one block, so its last five columns wrap.
TEST(BuiltInData, LogoIsUnpackedFromPlanesAndItsRightColumnsAreBackground) {
    introtest::ResetIntro();
    UnpackLogo();
    // A plane is 80 * 46 = 3680 bytes and holds every fourth column, so pixels 0 to 3 come from
    // four planes and pixel 4 is plane 0's second byte.
    EXPECT_EQ(LogoImage[0], LogoPlanes[0]);
    EXPECT_EQ(LogoImage[1], LogoPlanes[3680]);
    EXPECT_EQ(LogoImage[2], LogoPlanes[2 * 3680]);
    EXPECT_EQ(LogoImage[3], LogoPlanes[3 * 3680]);
    EXPECT_EQ(LogoImage[4], LogoPlanes[1]);
    for (int y = 0; y < 46; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(LogoImage[320 * y + x], LogoPlanes[(x % 4) * 3680 + 80 * y + x / 4]);
            ASSERT_LE(LogoImage[320 * y + x], 167);
            if (x >= 282) {
                ASSERT_EQ(LogoImage[320 * y + x], 0) << "row " << y << " column " << x;
            }
        }
    }
}

TEST(Logo, DrawnAtRowFiveColumnFiveWithTopRowsCleared) {
    introtest::ResetIntro();
    // Values run from 1 to 251, never 0; as 320 is no multiple of 251, a copy displaced by one row
    // does not match.
    for (int i = 0; i < LogoBytes; ++i) LogoImage[i] = uint8_t(1 + i % 251);
    std::memset(ScreenBuffer, 0xEE, sizeof ScreenBuffer);
    DrawLogo();
    // 1605 is 5 * 320 + 5, the place of the logo's first pixel.
    for (int i = 0; i < 1605; ++i) ASSERT_EQ(ScreenBuffer[i], 0) << i;
    for (int i = 1605; i < 3200; ++i) ASSERT_EQ(ScreenBuffer[i], LogoImage[i - 1605]) << i;
    EXPECT_EQ(ScreenBuffer[50 * 320 + 5], LogoImage[45 * 320]);
    // The last row's five wrapped pixels land in row 51, columns 0 to 4.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ScreenBuffer[51 * 320 + x], LogoImage[LogoBytes - 5 + x]);
    // The first byte after the copied block must keep the fill value.
    EXPECT_EQ(ScreenBuffer[51 * 320 + 5], 0xEE);
}

}  // namespace
