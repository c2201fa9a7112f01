// The PNG and WAV writers produce files that read back as written.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "platform/headless/image_writers.h"
#include "tests/support/temp_folder.h"

namespace {

// A file that cannot be opened gives an empty vector, which the size checks of the callers turn
// into a failure.
std::vector<uint8_t> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// PNG stores its numbers with the high byte first: bytes 0, 0, 3, 0 give 768. The caller must
// leave four bytes from at onwards.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(Writers, AnIndexedPngReadsBackItsPixelsAndPalette) {
    const uint8_t pixels[6] = {0, 1, 2, 250, 251, 255};
    uint8_t palette[768];
    // The product wraps at 256, so entry 37 holds 259 - 256 = 3. Neighbouring bytes differ, which
    // makes swapped or shifted colour channels show up.
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 7);
    const std::string path = support::TempFolder("writers") + "/picture.png";
    ASSERT_TRUE(headless::WritePng(path, 3, 2, pixels, palette));
    const std::vector<uint8_t> png = Slurp(path);
    ASSERT_GT(png.size(), 8u);
    std::vector<uint8_t> packed;
    bool sawPalette = false, sawEnd = false;
    // Chunks start after the 8-byte signature. Each has 4 bytes of length, 4 of type, its data and
    // 4 of checksum, so the step is the data length plus 12.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = Be32(png, at);
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        const uint8_t* data = png.data() + at + 8;
        // The checksum covers type and data but not the length field, hence the start at 4 and the
        // 4 extra bytes.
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
        // The compressed picture may be split over several IDAT chunks; only joined in file order
        // do they form one zlib stream.
        if (type == "IDAT") packed.insert(packed.end(), data, data + length);
        if (type == "IEND") sawEnd = true;
        at += 12 + length;
    }
    EXPECT_TRUE(sawPalette);
    EXPECT_TRUE(sawEnd);
    // Two rows of one filter byte and three pixels make 8 bytes; uncompress reports an error if
    // the picture unpacks to more.
    uint8_t rows[8];
    uLongf size = sizeof rows;
    ASSERT_EQ(uncompress(rows, &size, packed.data(), uLong(packed.size())), Z_OK);
    const uint8_t expected[8] = {0, 0, 1, 2, 0, 250, 251, 255};  // filter byte 0 before each row
    EXPECT_EQ(size, 8u);
    EXPECT_TRUE(std::equal(rows, rows + 8, expected));
}

TEST(Writers, AWavFileCarriesItsFormatAndSizes) {
    const std::string path = support::TempFolder("writers") + "/sound.wav";
    headless::WavWriter wav;
    ASSERT_TRUE(wav.Open(path, plat::WAVEFORMATEX{1, 1, 44100, 88200, 2, 16, 0}));
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    wav.Append(bytes, 5);
    wav.Finish();
    const std::vector<uint8_t> file = Slurp(path);
    // 44 bytes of header, 5 of data and 1 of padding make 50. The size at 4 leaves out the first 8
    // bytes but counts the padding, giving 42, whereas the data size at 40 stays 5.
    ASSERT_EQ(file.size(), 44u + 6) << "odd data is padded";
    auto le32 = [&](size_t at) { return uint32_t(file[at]) | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24; };
    EXPECT_EQ(le32(4), 36u + 6);
    EXPECT_EQ(le32(24), 44100u);
    EXPECT_EQ(le32(28), 88200u);
    EXPECT_EQ(le32(40), 5u);
    // The last of the five data bytes, at 44 + 4.
    EXPECT_EQ(file[48], 5);
}

}  // namespace
