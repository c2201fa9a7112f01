// The PNG and WAV writers produce files that read back as written.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/support/writers.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<uint8_t> Slurp(const std::string& path) { return support::ReadBytes(path); }

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(Writers, AnIndexedPngReadsBackItsPixelsAndPalette) {
    const uint8_t pixels[6] = {0, 1, 2, 250, 251, 255};
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 7);
    const std::string path = support::TempFolder("writers") + "/picture.png";
    ASSERT_TRUE(tools::WriteIndexedPng(path, 3, 2, pixels, palette, 256));
    const std::vector<uint8_t> png = Slurp(path);
    ASSERT_GT(png.size(), 8u);
    std::vector<uint8_t> packed;
    bool sawPalette = false, sawEnd = false;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = Be32(png, at);
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        const uint8_t* data = png.data() + at + 8;
        EXPECT_EQ(crc32(0, png.data() + at + 4, length + 4), Be32(png, at + 8 + length)) << type;
        if (type == "IHDR") {
            EXPECT_EQ(Be32(png, at + 8), 3u);
            EXPECT_EQ(Be32(png, at + 12), 2u);
            EXPECT_EQ(data[8], 8);  // bit depth
            EXPECT_EQ(data[9], 3);  // indexed colour
        }
        if (type == "PLTE") {
            sawPalette = length == 768 && std::equal(data, data + 768, palette);
        }
        if (type == "IDAT") packed.insert(packed.end(), data, data + length);
        if (type == "IEND") sawEnd = true;
        at += 12 + length;
    }
    EXPECT_TRUE(sawPalette);
    EXPECT_TRUE(sawEnd);
    uint8_t rows[8];
    uLongf size = sizeof rows;
    ASSERT_EQ(uncompress(rows, &size, packed.data(), uLong(packed.size())), Z_OK);
    const uint8_t expected[8] = {0, 0, 1, 2, 0, 250, 251, 255};  // filter byte 0 before each row
    EXPECT_EQ(size, 8u);
    EXPECT_TRUE(std::equal(rows, rows + 8, expected));
}

TEST(Writers, AWavFileCarriesItsFormatAndSizes) {
    const std::string path = support::TempFolder("writers") + "/sound.wav";
    tools::WavFile wav;
    ASSERT_TRUE(wav.Open(path, tools::WavFormat{1, 1, 44100, 88200, 2, 16}));
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    wav.Append(bytes, 5);
    wav.Finish();
    const std::vector<uint8_t> file = Slurp(path);
    ASSERT_EQ(file.size(), 44u + 6) << "odd data is padded";
    auto le32 = [&](size_t at) { return uint32_t(file[at]) | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24; };
    EXPECT_EQ(le32(4), 36u + 6);
    EXPECT_EQ(le32(24), 44100u);
    EXPECT_EQ(le32(28), 88200u);
    EXPECT_EQ(le32(40), 5u);
    EXPECT_EQ(file[48], 5);
}

// The palette chunk holds as many entries as the picture has colours, and a
// palette outside 1 to 256 entries is refused.
TEST(Writers, ThePaletteHoldsTheColoursGiven) {
    const uint8_t pixels[4] = {0, 1, 1, 0};
    const uint8_t palette[3 * 257] = {};
    const std::string folder = support::TempFolder("palette");
    const struct {
        uint32_t colours;
        bool written;
    } cases[] = {{2, true}, {256, true}, {0, false}, {257, false}};
    for (const auto& c : cases) {
        const std::string path = folder + "/" + std::to_string(c.colours) + ".png";
        EXPECT_EQ(tools::WriteIndexedPng(path, 2, 2, pixels, palette, c.colours), c.written) << c.colours;
        if (!c.written) continue;
        const std::vector<uint8_t> png = Slurp(path);
        const size_t plte = 8 + 12 + 13;  // after the signature and the header chunk
        ASSERT_GT(png.size(), plte + 8);
        EXPECT_EQ(std::string(png.begin() + plte + 4, png.begin() + plte + 8), "PLTE");
        EXPECT_EQ(Be32(png, plte), 3 * c.colours);
    }
}

TEST(Writers, AWavHeaderDescribesTheDataAfterIt) {
    const std::vector<uint8_t> h = tools::WavHeader(tools::WavFormat{1, 2, 22050, 88200, 4, 16}, 1000);
    ASSERT_EQ(h.size(), 44u);
    auto le32 = [&](size_t at) { return uint32_t(h[at]) | h[at + 1] << 8 | h[at + 2] << 16 | uint32_t(h[at + 3]) << 24; };
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    EXPECT_EQ(le32(4), 36u + 1000);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(h[22], 2) << "channels";
    EXPECT_EQ(le32(24), 22050u);
    EXPECT_EQ(le32(28), 88200u);
    EXPECT_EQ(h[32], 4) << "block align";
    EXPECT_EQ(h[34], 16) << "bits";
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(le32(40), 1000u);
}

}  // namespace
