// The converter refuses sources that break a limit, naming the file, the
// place and the limit, and lays out what it accepts as the program reads it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/art/art_convert.h"
#include "tools/art/png_io.h"
#include "tests/support/temp_folder.h"

namespace {

// Every test gets a folder of its own. Picture and Text write a source file there, note its path
// in files_ and return it, so a converter call can take the result directly and TearDown knows
// what to delete.
class ArtConvert : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = support::TempFolder("art");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no source is written to
        // a path that begins at the root.
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        // The files go first because rmdir only removes an empty folder. A name written several
        // times is listed several times; the later removes fail and their result is ignored.
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    // A picture of width x height, all 0 but the pixels set by paint.
    std::string Picture(const std::string& name, int width, int height,
                        const std::function<void(IndexedImage&)>& paint = nullptr) {
        IndexedImage image;
        image.width = width, image.height = height;
        image.pixels.assign(static_cast<size_t>(width) * height, 0);
        // Three bytes per entry for 256 entries, red first. All are 0, so a test that looks at
        // colours has to set them in paint.
        image.palette.assign(3 * 256, 0);
        // Called once the size, pixels and palette are in place, so paint may change any of them
        // by index. Without a paint function the picture stays all 0.
        if (paint) paint(image);
        std::string path = dir_ + "/" + name, error;
        // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in
        // a function that returns a string.
        EXPECT_TRUE(WriteIndexedPng(path, image, error)) << error;
        files_.push_back(path);
        return path;
    }
    std::string Text(const std::string& name, const std::string& content) {
        std::string path = dir_ + "/" + name;
        // Binary mode keeps each newline a single byte. The temporary stream closes at the end of
        // this statement, so the file is complete before a converter opens it.
        std::ofstream(path, std::ios::binary) << content;
        files_.push_back(path);
        return path;
    }
    std::string dir_;
    std::vector<std::string> files_;
};

// Pixels are stored row by row from the top. There is no range check: x and y must lie inside the
// picture.
void Set(IndexedImage& image, int x, int y, uint8_t index) { image.pixels[static_cast<size_t>(y) * image.width + x] = index; }

// A palette text with entry `bad` replaced by `line`, or cut after `count` entries.
std::string PaletteText(int count = 256, int bad = -1, const std::string& line = "") {
    std::string text = "# test palette\n";
    // The default bad of -1 matches no entry, which leaves every line well formed.
    for (int i = 0; i < count; ++i) text += i == bad ? line + "\n" : std::to_string(i) + ": 1 2 3\n";
    return text;
}

}  // namespace

// Each lambda below writes one source, expects its converter to refuse it and returns the error
// text. The table pairs such calls with the pieces of text the error must contain.
TEST_F(ArtConvert, RefusesSourcesThatBreakALimit) {
    std::vector<uint8_t> bytes;
    std::string text;
    // The default size is the accepted one, so a case that only paints breaks nothing but the
    // pixel rule it is about.
    auto logo = [&](std::function<void(IndexedImage&)> paint, int w = 320, int h = 46) {
        std::string error;
        EXPECT_FALSE(ConvertLogo(Picture("logo.png", w, h, paint), bytes, error));
        return error;
    };
    auto introFont = [&](std::function<void(IndexedImage&)> paint) {
        std::string error;
        EXPECT_FALSE(ConvertIntroFont(Picture("intro_font.png", 432, 7, paint), bytes, error));
        return error;
    };
    auto loaderFont = [&](std::function<void(IndexedImage&)> paint) {
        std::string error;
        EXPECT_FALSE(ConvertLoaderFont(Picture("loader_font.png", 336, 10, paint), bytes, error));
        return error;
    };
    auto icon = [&](std::function<void(IndexedImage&)> paint, int size = 32) {
        std::string error;
        EXPECT_FALSE(ConvertIcon(Picture("icon.png", size, size, paint), bytes, error));
        return error;
    };
    auto palette = [&](const std::string& content) {
        std::string error;
        EXPECT_FALSE(ConvertPalette(Text("palette.txt", content), bytes, error));
        return error;
    };
    auto pages = [&](const std::string& content) {
        std::string error;
        EXPECT_FALSE(ConvertPages(Text("pages.txt", content), bytes, error));
        return error;
    };
    auto ticker = [&](const std::string& content) {
        std::string error;
        EXPECT_FALSE(ConvertTicker(Text("ticker.txt", content), text, error));
        return error;
    };
    // Holds 504 letters. With the 16 blanks before and 8 after that the converter adds, the ticker
    // comes to 528 characters, two short of 530.
    const std::string words506(506 - 2, 'W');
    const struct {
        const char* what;
        // Deferred, so that the conversion runs inside the loop, under the trace that names its
        // case.
        std::function<std::string()> run;
        // Each piece must occur somewhere in the error, in any order. Positions follow from the
        // source: in "1: 63 64 63" the 64 starts at column 7, and pixel 9 of the intro font lies
        // in glyph 9 / 8 = 1.
        std::vector<std::string> mentions;
    } cases[] = {
        {"logo of the wrong size", [&] { return logo(nullptr, 319, 46); }, {"logo.png", "319 x 46", "320 x 46"}},
        {"logo colour above the logo's", [&] { return logo([](IndexedImage& i) { Set(i, 10, 5, 168); }); },
         {"logo.png", "(10, 5)", "0 to 167"}},
        {"logo ink in the right margin", [&] { return logo([](IndexedImage& i) { Set(i, 300, 2, 3); }); },
         {"logo.png", "(300, 2)", "columns 282 to 319"}},
        {"intro glyph pixel that is not ink", [&] { return introFont([](IndexedImage& i) { Set(i, 9, 3, 7); }); },
         {"intro_font.png", "(9, 3)", "glyph 1 'A'", "not ink"}},
        {"intro glyph ink in column 7", [&] { return introFont([](IndexedImage& i) { Set(i, 15, 0, 184); }); },
         {"intro_font.png", "(15, 0)", "column 7"}},
        {"intro space with ink", [&] { return introFont([](IndexedImage& i) { Set(i, 3, 3, 184); }); },
         {"intro_font.png", "(3, 3)", "glyph 0 stays blank"}},
        {"loader glyph ink in row 0", [&] { return loaderFont([](IndexedImage& i) { Set(i, 10, 0, 1); }); },
         {"loader_font.png", "(10, 0)", "rows 0 and 9"}},
        {"loader glyph ink in row 9", [&] { return loaderFont([](IndexedImage& i) { Set(i, 20, 9, 1); }); },
         {"loader_font.png", "(20, 9)", "rows 0 and 9"}},
        {"loader glyph ink in column 7", [&] { return loaderFont([](IndexedImage& i) { Set(i, 15, 4, 1); }); },
         {"loader_font.png", "(15, 4)", "column 7"}},
        {"loader glyph colour 2", [&] { return loaderFont([](IndexedImage& i) { Set(i, 17, 4, 2); }); },
         {"loader_font.png", "(17, 4)", "neither paper (0) nor ink (1)"}},
        {"icon colour 16", [&] { return icon([](IndexedImage& i) { Set(i, 4, 30, 16); }); },
         {"icon.png", "(4, 30)", "16 colours"}},
        {"icon of the wrong size", [&] { return icon(nullptr, 16); }, {"icon.png", "16 x 16", "32 x 32"}},
        {"palette value above 63", [&] { return palette(PaletteText(256, 1, "1: 63 64 63")); },
         {"palette.txt:3:7", "value 64", "above 63"}},
        {"palette entry out of order", [&] { return palette(PaletteText(256, 2, "5: 1 2 3")); },
         {"palette.txt:4:1", "expected entry 2"}},
        {"palette entry missing a value", [&] { return palette(PaletteText(256, 7, "7: 1 2")); },
         {"palette.txt:9:7", "three values"}},
        {"palette short of entries", [&] { return palette(PaletteText(200)); }, {"palette.txt", "200 entries", "all 256"}},
        {"page line longer than 28", [&] { return pages("#\n" + std::string(29, 'A') + "\n"); },
         {"pages.txt:2:29", "29 characters", "at most 28"}},
        {"page character outside the charset", [&] { return pages("            ABC\n  HEaRT\n"); },
         {"pages.txt:2:5", "'a'", "intro's character set"}},
        {"page line with a trailing blank", [&] { return pages("HELLO THERE, HOW ARE YOU? \n"); },
         {"pages.txt:1:26", "trailing blank"}},
        {"page line off centre", [&] { return pages("  CENTRED\n"); },
         {"pages.txt:1:1", "2 leading blanks", "takes 10"}},
        {"page of eight lines", [&] { return pages("A\nA\nA\nA\nA\nA\nA\nA\n"); },
         {"pages.txt:8:1", "8 lines", "at most 7"}},
        {"pages of the wrong size", [&] { return pages("             AB\n~\n             CD\n"); },
         {"pages.txt", "make 34 bytes", "491 bytes"}},
        {"ticker in lower case", [&] { return ticker("# c\nGREET\nTHE moor\n"); },
         {"ticker.txt:3:5", "'m'", "upper case"}},
        {"ticker character outside the charset", [&] { return ticker("HELLO!\n"); },
         {"ticker.txt:1:6", "'!'", "loader's character set"}},
        {"ticker line with an edge blank", [&] { return ticker("HELLO \n"); }, {"ticker.txt:1:6", "edge of a line"}},
        {"ticker of the wrong length", [&] { return ticker(words506 + "\n"); },
         {"ticker.txt", "528 characters", "must be 530"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = c.run();
        // Not fatal, so one run reports all the missing pieces of all the cases.
        for (const std::string& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << "\"" << error << "\" lacks \"" << m << "\"";
    }
}

// Plane p holds the columns x with x % 4 == p, at byte y * 80 + x / 4. One plane is 46 rows of 80
// bytes, 3680 in all, and the four follow one another.
TEST_F(ArtConvert, LogoPlanesHoldColumnsModuloFour) {
    std::vector<uint8_t> planes;
    std::string error;
    std::string path = Picture("logo.png", 320, 46, [](IndexedImage& i) {
        // Columns 0 to 3 land at the start of the four planes and column 4 is the second byte of
        // plane 0. The last pixel tests the limits from the accepted side: column 281 is the last
        // before the margin, 167 the highest colour.
        Set(i, 0, 0, 11), Set(i, 1, 0, 12), Set(i, 2, 0, 13), Set(i, 3, 0, 14), Set(i, 4, 0, 15), Set(i, 281, 45, 167);
    });
    ASSERT_TRUE(ConvertLogo(path, planes, error)) << error;
    // Fatal, because the checks below index up to the last plane and would read past a shorter
    // result.
    ASSERT_EQ(planes.size(), 4u * 3680);
    EXPECT_EQ(planes[0], 11);
    EXPECT_EQ(planes[3680], 12);
    EXPECT_EQ(planes[2 * 3680], 13);
    EXPECT_EQ(planes[3 * 3680], 14);
    EXPECT_EQ(planes[1], 15);
    EXPECT_EQ(planes[1 * 3680 + 45 * 80 + 70], 167);  // column 281 = 4 * 70 + 1
}

// The intro font keeps one byte per pixel, in picture order. The loader font packs each glyph row
// into one byte, with the 42 glyphs' bytes for row 0 first, then those for row 1; PrepareOverlay
// reads LoaderFont in the same order.
TEST_F(ArtConvert, FontsKeepTheirLayouts) {
    std::vector<uint8_t> intro, loader;
    std::string error;
    // Glyph 53 is the last of 432 / 8 = 54, and column 6 the last that may hold ink.
    ASSERT_TRUE(ConvertIntroFont(Picture("intro_font.png", 432, 7, [](IndexedImage& i) { Set(i, 8 * 53 + 6, 6, 184); }),
                                 intro, error))
        << error;
    ASSERT_EQ(intro.size(), 3024u);
    EXPECT_EQ(intro[432 * 6 + 8 * 53 + 6], 184);
    ASSERT_TRUE(ConvertLoaderFont(Picture("loader_font.png", 336, 10,
                                          [](IndexedImage& i) { Set(i, 8 * 3, 4, 1), Set(i, 8 * 41 + 6, 8, 1); }),
                                  loader, error))
        << error;
    ASSERT_EQ(loader.size(), 420u);
    EXPECT_EQ(loader[4 * 42 + 3], 0x80);   // leftmost pixel in the top bit
    // Row 8 of glyph 41 is byte 8 * 42 + 41 = 377, and 0x80 >> 6 gives 0x02.
    EXPECT_EQ(loader[8 * 42 + 41], 0x02);  // column 6
}

TEST_F(ArtConvert, TickerIsFramedByBlanks) {
    std::string text, error;
    // Joined by one blank these make 252 + 1 + 253 = 506 characters; the 16 and 8 blanks around
    // them bring the text to the required 530. The line starting with # adds nothing.
    std::string first(252, 'A'), second(253, 'B');
    ASSERT_TRUE(ConvertTicker(Text("ticker.txt", "# words\n" + first + "\n" + second + "\n"), text, error)) << error;
    EXPECT_EQ(text, std::string(16, ' ') + first + " " + second + std::string(8, ' '));
}

TEST_F(ArtConvert, IconMasksColourZeroAndStoresRowsBottomUp) {
    std::vector<uint8_t> ico;
    std::string error;
    std::string path = Picture("icon.png", 32, 32, [](IndexedImage& i) {
        // The fill has to come before the two single pixels, which it would otherwise overwrite.
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 32; ++y) Set(i, x, y, 9);
        Set(i, 0, 0, 0), Set(i, 1, 31, 5);
        i.palette[3 * 9] = 200;
    });
    ASSERT_TRUE(ConvertIcon(path, ico, error)) << error;
    // 22 bytes of icon directory, a 40-byte bitmap header, 16 colours of 4 bytes, 512 bytes of
    // pixels at two per byte and 128 bytes of mask.
    ASSERT_EQ(ico.size(), 766u);
    const size_t colours = 22 + 40, pixels = colours + 64, mask = pixels + 512;
    EXPECT_EQ(ico[colours + 4 * 9 + 2], 200);  // red of colour 9, stored blue, green, red
    // The left pixel of a pair sits in the high four bits, hence 9 before 5.
    EXPECT_EQ(ico[pixels], 0x95);              // bottom row first: (0, 31) colour 9, (1, 31) colour 5
    // A mask row is 32 bits, 4 bytes, so the top row starts at 31 * 4 = 124; its leftmost pixel is
    // the top bit.
    EXPECT_EQ(ico[mask + 31 * 4], 0x80);       // top row last: (0, 0) transparent
    // The bottom row has no pixel of colour 0, so none of its mask bits is set.
    EXPECT_EQ(ico[mask], 0x00);
}
