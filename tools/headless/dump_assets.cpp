// --dump-assets: the built-in data as files, and pictures of the logo and
// the fonts in the built-in palette.
#include "tools/headless/dump_assets.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "assets/assets.h"
#include "tools/support/writers.h"

namespace headless {
namespace {

bool WriteBytes(const std::string& path, const void* bytes, size_t count) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes, 1, count, file) == count;
    return std::fclose(file) == 0 && written;
}

// The palette's 6-bit components times 4, as the display gets them.
std::vector<uint8_t> ExpandedPalette() {
    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < 768; ++i) palette[i] = uint8_t(SourcePalette[i] << 2);
    return palette;
}

constexpr uint32_t LogoWidth = 320, LogoHeight = 46, LogoPlaneBytes = 3680;
constexpr uint32_t IntroFontWidth = 432, IntroFontHeight = 7, FontScale = 4;
constexpr uint32_t LoaderGlyphs = 42, LoaderGlyphWidth = 8, LoaderGlyphHeight = 10;

}  // namespace

bool DumpAssets(const std::string& directory, std::string& error) {
    ::mkdir(directory.c_str(), 0777);
    struct Blob {
        const char* name;
        const void* bytes;
        size_t size;
    };
    const Blob blobs[] = {
        {"SourcePalette.bin", SourcePalette, sizeof SourcePalette},
        {"LogoPlanes.bin", LogoPlanes, sizeof LogoPlanes},
        {"IntroFont.bin", IntroFont, sizeof IntroFont},
        {"PageText.bin", PageText, sizeof PageText},
        {"LoaderFont.bin", LoaderFont, sizeof LoaderFont},
        {"TickerText.bin", TickerText, TickerTextLength + 1},
        {"module.xm", ModuleImage, ModuleImageSize},
        {"icon.ico", IconImage, IconImageSize},
    };
    for (const Blob& blob : blobs) {
        if (!WriteBytes(directory + "/" + blob.name, blob.bytes, blob.size)) {
            error = "cannot write " + directory + "/" + blob.name;
            return false;
        }
    }
    const std::vector<uint8_t> palette = ExpandedPalette();

    // Logo: pixel (x, y) is plane x % 4, byte 80 y + x / 4.
    std::vector<uint8_t> logo(LogoWidth * LogoHeight);
    for (uint32_t y = 0; y < LogoHeight; ++y) {
        for (uint32_t x = 0; x < LogoWidth; ++x) {
            logo[y * LogoWidth + x] = LogoPlanes[(x % 4) * LogoPlaneBytes + 80 * y + x / 4];
        }
    }
    // Intro font sheet, 7 rows of 432 index bytes, scaled up.
    std::vector<uint8_t> font(IntroFontWidth * FontScale * IntroFontHeight * FontScale);
    for (uint32_t y = 0; y < IntroFontHeight * FontScale; ++y) {
        for (uint32_t x = 0; x < IntroFontWidth * FontScale; ++x) {
            font[y * IntroFontWidth * FontScale + x] = IntroFont[(y / FontScale) * IntroFontWidth + x / FontScale];
        }
    }
    // Loader font: ten rows of 42 bytes, byte 42 r + g row r of glyph g, the
    // top bit the left pixel; ink white on dark blue paper, scaled up.
    const uint32_t sheetWidth = LoaderGlyphs * LoaderGlyphWidth * FontScale;
    const uint32_t sheetHeight = LoaderGlyphHeight * FontScale;
    std::vector<uint8_t> loader(sheetWidth * sheetHeight);
    for (uint32_t y = 0; y < sheetHeight; ++y) {
        for (uint32_t x = 0; x < sheetWidth; ++x) {
            const uint32_t glyph = x / (LoaderGlyphWidth * FontScale);
            const uint32_t column = (x / FontScale) % LoaderGlyphWidth;
            const uint8_t bits = LoaderFont[(y / FontScale) * LoaderGlyphs + glyph];
            loader[y * sheetWidth + x] = (bits >> (7 - column)) & 1;
        }
    }
    std::vector<uint8_t> twoColours(768, 0);
    twoColours[2] = 0x60;                                   // paper: dark blue
    twoColours[3] = twoColours[4] = twoColours[5] = 0xFF;   // ink: white
    if (!tools::WriteIndexedPng(directory + "/logo.png", LogoWidth, LogoHeight, logo.data(), palette.data(), 256) ||
        !tools::WriteIndexedPng(directory + "/intro-font.png", IntroFontWidth * FontScale,
                               IntroFontHeight * FontScale, font.data(), palette.data(), 256) ||
        !tools::WriteIndexedPng(directory + "/loader-font.png", sheetWidth, sheetHeight, loader.data(),
                               twoColours.data(), 256)) {
        error = "cannot write the pictures in " + directory;
        return false;
    }
    return true;
}

}  // namespace headless
