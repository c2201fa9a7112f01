// The built-in artwork keeps to the limits the intro and the overlay rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/assets.h"

namespace {

// Compares the built-in palette, logo, fonts, texts and icon with fixed values, ranges and
// orderings, reading the arrays directly. Small accessors turn an entry number, a pixel position
// or a glyph number into a byte offset, and the tests go through them, so each array's layout is
// written down once. The palette numbers recur in the picture checks: logo pixels must stay within
// the logo ramps, and intro glyphs use one fixed entry. Pages() cuts the page text into lines for
// the two tests that look at it. No test changes shared data, so their order does not matter.
const uint8_t* Entry(int i) { return SourcePalette + 3 * i; }

void ExpectEntry(int i, int r, int g, int b) {
    EXPECT_EQ(Entry(i)[0], r) << "entry " << i;
    EXPECT_EQ(Entry(i)[1], g) << "entry " << i;
    EXPECT_EQ(Entry(i)[2], b) << "entry " << i;
}

// A whole-number weighting of red, green and blue by 3, 6 and 1. Entry 0 (44, 31, 55) gives 132 +
// 186 + 55 = 373, and full white gives 630.
int Brightness(int i) { return Entry(i)[0] * 3 + Entry(i)[1] * 6 + Entry(i)[2]; }

TEST(Palette, ValuesAreSixBit) {
    // 768 bytes are 256 entries of three components, and 63 is the largest value six bits hold.
    for (int i = 0; i < 768; ++i) EXPECT_LE(SourcePalette[i], 63) << "byte " << i;
}

TEST(Palette, FixedEntries) {
    ExpectEntry(0, 44, 31, 55);
    ExpectEntry(1, 63, 63, 63);
    for (int i = 168; i <= 183; ++i) ExpectEntry(i, 0, 0, 0);
    // Entry 184 is the single ink value the intro font may use, so this keeps that ink white.
    ExpectEntry(184, 63, 63, 63);
    ExpectEntry(255, 0, 0, 0);
}

TEST(Palette, StripRampExactly) {
    // The ramp starts at the background colour of entry 0 and no component ever falls from one
    // step to the next.
    static const uint8_t ramp[70][3] = {
        {44, 31, 55}, {44, 31, 55}, {44, 31, 55}, {44, 32, 55}, {44, 32, 55}, {45, 32, 55}, {45, 33, 55},
        {45, 33, 55}, {46, 33, 55}, {46, 34, 55}, {46, 34, 55}, {46, 34, 55}, {46, 34, 55}, {47, 35, 55},
        {47, 35, 55}, {47, 35, 55}, {47, 36, 55}, {47, 36, 55}, {48, 36, 55}, {48, 37, 55}, {48, 37, 55},
        {48, 37, 55}, {48, 38, 55}, {49, 38, 55}, {49, 38, 55}, {49, 39, 55}, {49, 39, 55}, {49, 39, 55},
        {49, 39, 55}, {50, 40, 55}, {50, 40, 55}, {50, 40, 56}, {50, 41, 56}, {50, 41, 56}, {51, 41, 56},
        {51, 42, 56}, {51, 42, 56}, {51, 42, 56}, {51, 43, 56}, {52, 43, 56}, {52, 43, 56}, {52, 44, 56},
        {52, 44, 56}, {52, 44, 56}, {52, 45, 56}, {52, 45, 56}, {52, 45, 56}, {53, 46, 56}, {53, 46, 56},
        {53, 46, 56}, {53, 47, 56}, {53, 47, 56}, {53, 47, 56}, {54, 48, 56}, {54, 48, 56}, {54, 48, 56},
        {54, 48, 56}, {54, 49, 56}, {54, 49, 56}, {54, 50, 56}, {55, 50, 56}, {55, 50, 56}, {55, 51, 56},
        {55, 51, 56}, {55, 51, 56}, {55, 52, 57}, {55, 52, 57}, {55, 52, 57}, {56, 53, 57}, {56, 53, 57},
    };
    // Step k sits at entry 185 + k, so the last step, k = 69, is entry 254, just below the black
    // entry 255.
    for (int k = 0; k < 70; ++k) ExpectEntry(185 + k, ramp[k][0], ramp[k][1], ramp[k][2]);
}

// The six logo ramps run from a near-white tint down to a dark shade, and
// the entries between them are dark violets close to the background.
TEST(Palette, LogoRampsRunFromTintToShade) {
    // Both bounds are inclusive. The last two ramps touch at 141 and 142, while the others leave
    // one entry between them: 31, 59, 87 and 115.
    const struct {
        int first, last;
    } ramps[] = {{1, 30}, {32, 58}, {60, 86}, {88, 114}, {116, 141}, {142, 167}};
    for (const auto& ramp : ramps) {
        SCOPED_TRACE("ramp from " + std::to_string(ramp.first));
        EXPECT_GE(ramp.last - ramp.first + 1, 26);
        EXPECT_LE(ramp.last - ramp.first + 1, 30);
        for (int c = 0; c < 3; ++c) EXPECT_GE(Entry(ramp.first)[c], 52);  // near white
        // Entry 0 has brightness 373 and the division drops the remainder, so the last shade may
        // reach 186 at most.
        EXPECT_LE(Brightness(ramp.last), Brightness(0) / 2);                // dark
        // Stops one short of the last entry because each is compared with its successor; equal
        // neighbours are allowed.
        for (int i = ramp.first; i < ramp.last; ++i) EXPECT_GE(Brightness(i), Brightness(i + 1)) << "entry " << i;
    }
    for (int i : {31, 59, 87, 115}) {
        SCOPED_TRACE("violet " + std::to_string(i));
        EXPECT_LT(Brightness(i), Brightness(0));
        EXPECT_GT(Brightness(i), Brightness(0) / 2);
        EXPECT_GT(Entry(i)[2], Entry(i)[1]);  // blue over green and red over green: violet
        EXPECT_GT(Entry(i)[0], Entry(i)[1]);
    }
}

// The logo is stored as four planes of 80 x 46 = 3680 bytes, and plane x % 4 holds every fourth
// column. Pixel (5, 2) is in plane 1 at 3680 + 2 * 80 + 1 = 3841. x must be 0 to 319 and y 0 to
// 45.
uint8_t LogoPixel(int x, int y) { return LogoPlanes[(x % 4) * 3680 + y * 80 + x / 4]; }

TEST(Logo, IndicesAndBackgroundColumns) {
    int ink = 0;
    for (int y = 0; y < 46; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint8_t p = LogoPixel(x, y);
            // 167 is the last entry of the last logo ramp; higher indices belong to other parts of
            // the palette.
            EXPECT_LE(p, 167) << "at (" << x << ", " << y << ")";
            if (x >= 282) EXPECT_EQ(p, 0) << "at (" << x << ", " << y << ")";
            ink += p != 0;
        }
    }
    // A fifth of the 14720 pixels is 2944, and more than that must differ from the background.
    EXPECT_GT(ink, 320 * 46 / 5);  // a picture, not an empty frame
}

// Every logo ramp shows up in the picture, its light end at least once.
TEST(Logo, UsesItsRamps) {
    // One flag per index from 0 to 167, so the counts below are of different colours, not of
    // pixels.
    bool white = false, used[168] = {};
    for (int y = 0; y < 46; ++y)
        for (int x = 0; x < 320; ++x) used[LogoPixel(x, y)] = true;
    white = used[1];
    EXPECT_TRUE(white);
    // 26 entries is the length of the shortest ramps, so no scan runs into the next ramp: 116 + 26
    // stops right before 142.
    for (int first : {32, 60, 116, 142}) {
        int count = 0;
        for (int i = first; i < first + 26; ++i) count += used[i];
        EXPECT_GE(count, 4) << "ramp from " << first;
    }
}

// All glyphs lie side by side in one picture 432 bytes wide, 54 glyphs of 8 columns with a byte
// per pixel. Glyph 2, column 3, row 1 is at 432 + 16 + 3 = 451.
uint8_t IntroPixel(int g, int x, int y) { return IntroFont[432 * y + 8 * g + x]; }

TEST(IntroFont, InkOnlyInColumnsAndRowsZeroToSix) {
    for (int g = 0; g < 54; ++g) {
        SCOPED_TRACE(std::string("glyph '") + IntroCharset[g] + "'");
        int ink = 0;
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 8; ++x) {
                uint8_t p = IntroPixel(g, x, y);
                EXPECT_TRUE(p == 0 || p == 184) << "at (" << x << ", " << y << ")";
                // The empty eighth column keeps a gap between glyphs drawn next to each other.
                if (x == 7) EXPECT_EQ(p, 0) << "row " << y;
                ink += p != 0;
            }
        }
        if (g == 0) EXPECT_EQ(ink, 0);
        else EXPECT_GT(ink, 3);
    }
}

// Glyph shapes the pages rely on: the heart and the two arrows.
TEST(IntroFont, HeartAndArrows) {
    // A character's position in the charset is its glyph number, so the character passed in must
    // be part of the charset.
    auto glyph = [](char c) { return static_cast<int>(std::strchr(IntroCharset, c) - IntroCharset); };
    auto row = [](int g, int y) {
        int bits = 0;
        // The leftmost column ends up in bit 6 and column 6 in bit 0, so the binary literals below
        // read like the picture.
        for (int x = 0; x < 7; ++x) bits = bits << 1 | (IntroPixel(g, x, y) != 0);
        return bits;
    };
    int heart = glyph('*');
    EXPECT_EQ(row(heart, 0) & 0b0001000, 0);  // the notch between the lobes
    EXPECT_EQ(row(heart, 6), 0b0001000);      // the point
    int right = glyph('>'), left = glyph('<');
    EXPECT_EQ(row(right, 3), 0b1111111);  // solid shafts
    EXPECT_EQ(row(left, 3), 0b1111111);
    for (int y = 0; y < 7; ++y) {
        int r = row(right, y), l = 0;
        // Reverses the seven bits of the left arrow's row: 0b0000011 becomes 0b1100000.
        for (int x = 0; x < 7; ++x) l |= ((row(left, y) >> x) & 1) << (6 - x);
        EXPECT_EQ(r, l) << "the arrows mirror each other in row " << y;
    }
}

TEST(LoaderFont, RowsZeroAndNineAndColumnSevenEmpty) {
    // This font packs a glyph row into one byte, and the bytes of all 42 glyphs for one row lie
    // together, so row r of glyph g is at r * 42 + g.
    for (int g = 0; g < 42; ++g) {
        SCOPED_TRACE(std::string("glyph '") + LoaderCharset[g] + "'");
        EXPECT_EQ(LoaderFont[g], 0);
        EXPECT_EQ(LoaderFont[9 * 42 + g], 0);
        int ink = 0;
        for (int r = 0; r < 10; ++r) {
            EXPECT_EQ(LoaderFont[r * 42 + g] & 1, 0) << "row " << r;
            // Counts rows that hold ink, not single pixels as the intro font test does.
            ink += LoaderFont[r * 42 + g] != 0;
        }
        if (g == 0) EXPECT_EQ(ink, 0);
        else EXPECT_GT(ink, 0);
    }
}

// Splits PageText into pages of lines, checking the control bytes on the way.
std::vector<std::vector<std::string>> Pages() {
    // Begins with one open page so that the first line has somewhere to go.
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    for (size_t i = 0; i < sizeof PageText; ++i) {
        uint8_t b = PageText[i];
        if (b == 0x01) {
            pages.back().push_back(line);
            line.clear();
        } else if (b == 0x02 || b == 0x00) {
            EXPECT_TRUE(line.empty()) << "the last line of a page ends with a line end, at byte " << i;
            // Fails in both directions: for a 0x00 before the end and for a 0x02 as the very last
            // byte.
            EXPECT_EQ(b == 0x00, i + 1 == sizeof PageText) << "0x00 ends only the last page, at byte " << i;
            // Only a page end with more text behind it opens a page; otherwise the closing 0x00
            // would add an empty fifth one.
            if (i + 1 < sizeof PageText) pages.emplace_back();
        } else {
            line += static_cast<char>(b);
        }
    }
    return pages;
}

TEST(PageText, LinesAndBytesOfEachPage) {
    // Lengths include the leading blanks that centre a line, and 0 stands for an empty line.
    const std::vector<std::vector<size_t>> lengths = {
        {21, 22, 0, 22, 21, 0, 26}, {21, 20, 21, 0, 25, 24}, {28, 27, 0, 28, 28, 28, 28}, {0, 0, 24, 24, 24}};
    // Characters, one end byte per line and one per page: page 1 has 112 + 7 + 1 = 120.
    const size_t bytes[] = {120, 118, 175, 78};
    auto pages = Pages();
    // An ASSERT, because the loop indexes four pages and must not run with fewer.
    ASSERT_EQ(pages.size(), 4u);
    size_t total = 0;
    for (size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        ASSERT_EQ(pages[p].size(), lengths[p].size());
        size_t size = 1;
        for (size_t n = 0; n < pages[p].size(); ++n) {
            const std::string& line = pages[p][n];
            EXPECT_EQ(line.size(), lengths[p][n]) << "line " << n + 1 << " \"" << line << "\"";
            size += line.size() + 1;
            for (char c : line) EXPECT_NE(std::strchr(IntroCharset, c), nullptr) << "'" << c << "' in \"" << line << "\"";
            if (line.empty()) continue;
            EXPECT_NE(line.back(), ' ') << "\"" << line << "\"";
            size_t lead = line.find_first_not_of(' ');
            // With an odd remainder the spare blank falls on the right: 15 characters get (28 -
            // 15) / 2 = 6 blanks in front, and the stored line is 21 long.
            EXPECT_EQ(lead, (28 - (line.size() - lead)) / 2) << "centred: \"" << line << "\"";
        }
        EXPECT_EQ(size, bytes[p]);
        total += size;
    }
    EXPECT_EQ(total, 491u);
    // Each page's closing byte is at the sum of the sizes so far minus one: 119, then 120 + 118 -
    // 1 = 237.
    EXPECT_EQ(PageText[119], 0x02);
    EXPECT_EQ(PageText[237], 0x02);
    EXPECT_EQ(PageText[412], 0x02);
    EXPECT_EQ(PageText[490], 0x00);
}

// The roles of the lines: arrows round the name, hearts round the titles,
// dash rules, and credits joined by dots to the full width.
TEST(PageText, LineRoles) {
    auto pages = Pages();
    ASSERT_EQ(pages.size(), 4u);
    // Drops the centring blanks; the line must hold at least one other character, since substr
    // throws when the search finds none.
    auto words = [](const std::string& s) { return s.substr(s.find_first_not_of(' ')); };
    auto isRule = [&](const std::string& s) { return words(s).find_first_not_of('-') == std::string::npos; };
    auto framed = [&](const std::string& s, char open, char close) {
        std::string w = words(s);
        return w.size() > 4 && w.front() == open && w.back() == close;
    };
    EXPECT_TRUE(framed(pages[0][0], '>', '<'));
    EXPECT_TRUE(isRule(pages[0][1]));
    EXPECT_TRUE(framed(pages[0][6], '*', '*'));
    EXPECT_TRUE(isRule(pages[1][0]));
    EXPECT_TRUE(isRule(pages[1][2]));
    EXPECT_NE(pages[1][4].find(" - "), std::string::npos);
    EXPECT_NE(pages[1][5].find(" - "), std::string::npos);
    EXPECT_TRUE(isRule(pages[2][0]));
    EXPECT_TRUE(framed(pages[2][1], '*', '*'));
    for (int n = 3; n <= 5; ++n) EXPECT_NE(pages[2][n].find("..."), std::string::npos) << pages[2][n];
    // rfind at position 0 only matches at the very start, so these full-width lines must have no
    // leading blank.
    EXPECT_EQ(pages[2][3].rfind("CODE", 0), 0u);
    EXPECT_EQ(pages[2][4].rfind("LOGO", 0), 0u);
    EXPECT_EQ(pages[2][5].rfind("MUSIC", 0), 0u);
    EXPECT_TRUE(isRule(pages[2][6]));
    EXPECT_TRUE(isRule(pages[3][2]));
    EXPECT_TRUE(framed(pages[3][3], '*', '*'));
    EXPECT_TRUE(isRule(pages[3][4]));
}

TEST(TickerText, LengthCharactersAndBlanks) {
    ASSERT_EQ(TickerTextLength, 530u);
    // Agreement with strlen shows that the length leaves out the terminator and that no zero byte
    // cuts the text short.
    EXPECT_EQ(std::strlen(TickerText), 530u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(TickerText[i], ' ') << "character " << i;
    for (size_t i = 522; i < 530; ++i) EXPECT_EQ(TickerText[i], ' ') << "character " << i;
    EXPECT_NE(TickerText[16], ' ');   // exactly 16 blanks lead in
    EXPECT_NE(TickerText[521], ' ');  // and exactly 8 trail
    for (size_t i = 0; i < 530; ++i)
        EXPECT_NE(std::strchr(LoaderCharset, TickerText[i]), nullptr) << "'" << TickerText[i] << "' at " << i;
}

TEST(Icon, ThirtyTwoSquareSixteenColoursSameAsTheResource) {
    ASSERT_EQ(IconImageSize, 766u);
    // A six-byte icon header and one 16-byte directory entry. The size bytes 0xe8, 2 are
    // little-endian for 744, and the image starts at offset 22, which makes 22 + 744 = 766 bytes.
    const uint8_t directory[] = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 0xe8, 2, 0, 0, 22, 0, 0, 0};
    EXPECT_EQ(std::memcmp(IconImage, directory, sizeof directory), 0);
    EXPECT_EQ(IconImage[22], 40);       // bitmap header size
    EXPECT_EQ(IconImage[22 + 8], 64);   // height covers colour and mask bitmaps
    EXPECT_EQ(IconImage[22 + 14], 4);   // bits per pixel
    // The macro has to be a string literal, as it is joined to the path by adjacency. A file that
    // does not open reads as empty and fails the comparison.
    std::ifstream file(VEXMOOR_SOURCE_DIR "/assets/icon.ico", std::ios::binary);
    std::vector<uint8_t> resource((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(resource, std::vector<uint8_t>(IconImage, IconImage + IconImageSize));
}

}  // namespace
