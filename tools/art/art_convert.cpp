#include "tools/art/art_convert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "assets/assets.h"
#include "tools/art/png_io.h"

namespace {

std::string AtPixel(const std::string& path, int x, int y) {
    return path + ": at (" + std::to_string(x) + ", " + std::to_string(y) + "): ";
}
std::string AtText(const std::string& path, size_t line, size_t column) {
    return path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno ? errno : ENOENT);
        return false;
    }
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    lines.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool ReadPicture(const std::string& path, int width, int height, IndexedImage& image, std::string& error) {
    if (!ReadIndexedPng(path, image, error)) return false;
    if (image.width != width || image.height != height) {
        error = path + ": is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels; it must be " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    return true;
}

// Printable name of a character for messages.
std::string Shown(char c) {
    if (c >= 0x20 && c < 0x7f) return std::string("'") + c + "'";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
    return code;
}

bool InSet(const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; }

bool WriteFile(const std::string& path, const void* data, size_t size, std::string& error) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

}  // namespace

bool ConvertPalette(const std::string& path, std::vector<uint8_t>& palette, std::string& error) {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines, error)) return false;
    palette.clear();
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        // Entry lines read "index: r g b".
        size_t pos = 0;
        auto skipBlanks = [&] { while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos; };
        auto readNumber = [&](long& value) {
            skipBlanks();
            size_t begin = pos;
            while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && pos - begin < 6) ++pos;
            if (pos == begin) return false;
            value = std::stol(line.substr(begin, pos - begin));
            return true;
        };
        skipBlanks();
        if (pos == line.size()) continue;
        long index = 0;
        size_t indexColumn = pos + 1;
        if (!readNumber(index) || pos >= line.size() || line[pos] != ':') {
            error = AtText(path, n + 1, indexColumn) + "expected an entry \"index: red green blue\"";
            return false;
        }
        ++pos;
        if (index != static_cast<long>(palette.size() / 3)) {
            error = AtText(path, n + 1, indexColumn) + "entry " + std::to_string(index) + " out of order; expected entry " +
                    std::to_string(palette.size() / 3) + " (entries run 0 to 255 in order)";
            return false;
        }
        for (int k = 0; k < 3; ++k) {
            long value = 0;
            skipBlanks();
            size_t column = pos + 1;
            if (!readNumber(value)) {
                error = AtText(path, n + 1, column) + "expected three values red, green and blue";
                return false;
            }
            if (value > 63) {
                error = AtText(path, n + 1, column) + "value " + std::to_string(value) + " is above 63, the largest 6-bit value";
                return false;
            }
            palette.push_back(static_cast<uint8_t>(value));
        }
        skipBlanks();
        if (pos != line.size()) {
            error = AtText(path, n + 1, pos + 1) + "unexpected text after the three values";
            return false;
        }
        if (palette.size() > PaletteBytes) {
            error = AtText(path, n + 1, indexColumn) + "more than 256 entries";
            return false;
        }
    }
    if (palette.size() != PaletteBytes) {
        error = path + ": has " + std::to_string(palette.size() / 3) + " entries; the palette needs all 256";
        return false;
    }
    return true;
}

bool ConvertLogo(const std::string& path, std::vector<uint8_t>& planes, std::string& error) {
    IndexedImage image;
    if (!ReadPicture(path, LogoWidth, LogoHeight, image, error)) return false;
    planes.assign(4 * LogoPlaneBytes, 0);
    for (int y = 0; y < static_cast<int>(LogoHeight); ++y) {
        for (int x = 0; x < static_cast<int>(LogoWidth); ++x) {
            uint8_t index = image.pixels[y * LogoWidth + x];
            if (index > LogoMaxIndex) {
                error = AtPixel(path, x, y) + "colour " + std::to_string(index) + " is outside the logo's colours 0 to " +
                        std::to_string(LogoMaxIndex);
                return false;
            }
            if (x > LogoLastInkColumn && index != 0) {
                error = AtPixel(path, x, y) + "colour " + std::to_string(index) + "; columns " +
                        std::to_string(LogoLastInkColumn + 1) + " to 319 must be background (0)";
                return false;
            }
            // Plane p holds the pixels of the columns p mod 4.
            planes[(x % 4) * LogoPlaneBytes + y * (LogoWidth / 4) + x / 4] = index;
        }
    }
    return true;
}

bool ConvertIntroFont(const std::string& path, std::vector<uint8_t>& font, std::string& error) {
    IndexedImage image;
    const int width = IntroGlyphs * IntroGlyphWidth;
    if (!ReadPicture(path, width, IntroGlyphHeight, image, error)) return false;
    for (int y = 0; y < IntroGlyphHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t index = image.pixels[y * width + x];
            int glyph = x / IntroGlyphWidth;
            std::string which = "glyph " + std::to_string(glyph) + " " + Shown(IntroCharset[glyph]);
            if (index != 0 && index != IntroInk) {
                error = AtPixel(path, x, y) + which + ": colour " + std::to_string(index) +
                        " is not ink; glyph pixels are 0 or 184";
                return false;
            }
            if (index != 0 && x % IntroGlyphWidth == IntroGlyphWidth - 1) {
                error = AtPixel(path, x, y) + which + ": ink in column 7; the last column of a glyph stays blank";
                return false;
            }
            if (index != 0 && glyph == 0) {
                error = AtPixel(path, x, y) + which + ": ink in the space; glyph 0 stays blank";
                return false;
            }
        }
    }
    // The sheet is stored as it is drawn: row y of glyph g at 432y + 8g.
    font = image.pixels;
    return true;
}

bool ConvertLoaderFont(const std::string& path, std::vector<uint8_t>& font, std::string& error) {
    IndexedImage image;
    const int width = LoaderGlyphs * LoaderGlyphWidth;
    if (!ReadPicture(path, width, LoaderGlyphHeight, image, error)) return false;
    font.assign(LoaderGlyphs * LoaderGlyphHeight, 0);
    for (int y = 0; y < LoaderGlyphHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t index = image.pixels[y * width + x];
            int glyph = x / LoaderGlyphWidth;
            std::string which = "glyph " + std::to_string(glyph) + " " + Shown(LoaderCharset[glyph]);
            if (index > 1) {
                error = AtPixel(path, x, y) + which + ": colour " + std::to_string(index) +
                        " is neither paper (0) nor ink (1)";
                return false;
            }
            if (index == 0) continue;
            if (y == 0 || y == LoaderGlyphHeight - 1) {
                error = AtPixel(path, x, y) + which + ": ink in row " + std::to_string(y) + "; rows 0 and 9 stay blank";
                return false;
            }
            if (x % LoaderGlyphWidth == LoaderGlyphWidth - 1) {
                error = AtPixel(path, x, y) + which + ": ink in column 7; the last column of a glyph stays blank";
                return false;
            }
            if (glyph == 0) {
                error = AtPixel(path, x, y) + which + ": ink in the blank; glyph 0 stays blank";
                return false;
            }
            // Byte 42r + g holds row r of glyph g, leftmost pixel in the top bit.
            font[y * LoaderGlyphs + glyph] |= static_cast<uint8_t>(0x80 >> (x % LoaderGlyphWidth));
        }
    }
    return true;
}

bool ConvertPages(const std::string& path, std::vector<uint8_t>& text, std::string& error) {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines, error)) return false;
    // Pages are separated by lines of a single "~"; lines starting "#" are comments.
    std::vector<std::vector<size_t>> pages(1);
    for (size_t n = 0; n < lines.size(); ++n) {
        if (!lines[n].empty() && lines[n][0] == '#') continue;
        if (lines[n] == "~") {
            pages.emplace_back();
            continue;
        }
        pages.back().push_back(n);
    }
    text.clear();
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::vector<size_t>& page = pages[p];
        if (page.empty()) {
            error = path + ": page " + std::to_string(p + 1) + " has no lines";
            return false;
        }
        if (page.size() > static_cast<size_t>(PageRows)) {
            error = AtText(path, page[PageRows] + 1, 1) + "page " + std::to_string(p + 1) + " has " +
                    std::to_string(page.size()) + " lines; a page holds at most 7";
            return false;
        }
        for (size_t n : page) {
            const std::string& line = lines[n];
            for (size_t c = 0; c < line.size(); ++c) {
                if (!InSet(IntroCharset, line[c])) {
                    error = AtText(path, n + 1, c + 1) + "character " + Shown(line[c]) + " is not in the intro's character set";
                    return false;
                }
            }
            if (line.size() > static_cast<size_t>(PageColumns)) {
                error = AtText(path, n + 1, PageColumns + 1) + "line of " + std::to_string(line.size()) +
                        " characters; a line holds at most 28";
                return false;
            }
            if (!line.empty() && line.back() == ' ') {
                error = AtText(path, n + 1, line.size()) + "trailing blank; lines carry no trailing blanks";
                return false;
            }
            size_t lead = line.find_first_not_of(' ');
            if (lead != std::string::npos) {
                int words = static_cast<int>(line.size() - lead);
                int wanted = (PageColumns - words) / 2;
                if (static_cast<int>(lead) != wanted) {
                    error = AtText(path, n + 1, 1) + std::to_string(lead) + " leading blanks; centring " +
                            std::to_string(words) + " characters in 28 columns takes " + std::to_string(wanted);
                    return false;
                }
            }
            text.insert(text.end(), line.begin(), line.end());
            text.push_back(0x01);
        }
        text.push_back(p + 1 < pages.size() ? 0x02 : 0x00);
    }
    if (text.size() != PageTextBytes) {
        error = path + ": the pages make " + std::to_string(text.size()) + " bytes; the page text is " +
                std::to_string(PageTextBytes) + " bytes";
        return false;
    }
    return true;
}

bool ConvertTicker(const std::string& path, std::string& text, std::string& error) {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines, error)) return false;
    std::string words;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.empty() || line[0] == '#') continue;
        for (size_t c = 0; c < line.size(); ++c) {
            char ch = line[c];
            if (ch >= 'a' && ch <= 'z') {
                error = AtText(path, n + 1, c + 1) + "lower-case " + Shown(ch) + "; the ticker is written in upper case";
                return false;
            }
            if (!InSet(LoaderCharset, ch)) {
                error = AtText(path, n + 1, c + 1) + "character " + Shown(ch) + " is not in the loader's character set";
                return false;
            }
        }
        if (line.front() == ' ' || line.back() == ' ') {
            error = AtText(path, n + 1, line.front() == ' ' ? 1 : line.size()) +
                    "blank at the edge of a line; lines are joined by one blank";
            return false;
        }
        if (!words.empty()) words += ' ';
        words += line;
    }
    text = std::string(TickerLeadBlanks, ' ') + words + std::string(TickerTailBlanks, ' ');
    if (text.size() != TickerLength) {
        error = path + ": the ticker is " + std::to_string(text.size()) + " characters with its 16 + 8 framing blanks; it must be " +
                std::to_string(TickerLength) + " (" + std::to_string(TickerLength - TickerLeadBlanks - TickerTailBlanks) +
                " of words)";
        return false;
    }
    return true;
}

bool ConvertIcon(const std::string& path, std::vector<uint8_t>& ico, std::string& error) {
    IndexedImage image;
    if (!ReadPicture(path, IconSize, IconSize, image, error)) return false;
    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) {
            uint8_t index = image.pixels[y * IconSize + x];
            if (index >= IconColours) {
                error = AtPixel(path, x, y) + "colour " + std::to_string(index) + "; an icon has 16 colours, 0 to 15";
                return false;
            }
            if (index != 0 && 3u * index + 2 >= image.palette.size()) {
                error = AtPixel(path, x, y) + "colour " + std::to_string(index) + " has no palette entry";
                return false;
            }
        }
    }
    auto put16 = [&](uint32_t v) { ico.push_back(v & 0xff); ico.push_back((v >> 8) & 0xff); };
    auto put32 = [&](uint32_t v) { put16(v & 0xffff); put16(v >> 16); };
    const uint32_t colourBytes = 4 * IconColours;
    const uint32_t xorBytes = IconSize * IconSize / 2;  // 4 bits a pixel, rows of 16 bytes
    const uint32_t andBytes = IconSize * IconSize / 8;  // 1 bit a pixel, rows of 4 bytes
    const uint32_t imageBytes = 40 + colourBytes + xorBytes + andBytes;
    ico.clear();
    put16(0), put16(1), put16(1);                       // icon directory: one image
    ico.push_back(IconSize), ico.push_back(IconSize);  // directory entry
    ico.push_back(IconColours), ico.push_back(0);
    put16(1), put16(4), put32(imageBytes), put32(22);
    put32(40), put32(IconSize), put32(2 * IconSize);    // bitmap header: height counts both masks
    put16(1), put16(4), put32(0), put32(xorBytes + andBytes);
    put32(0), put32(0), put32(IconColours), put32(0);
    for (int i = 0; i < IconColours; ++i) {
        // Colour 0 is the transparent one; its XOR colour must be black.
        bool present = i != 0 && 3u * i + 2 < image.palette.size();
        ico.push_back(present ? image.palette[3 * i + 2] : 0);
        ico.push_back(present ? image.palette[3 * i + 1] : 0);
        ico.push_back(present ? image.palette[3 * i] : 0);
        ico.push_back(0);
    }
    for (int y = IconSize - 1; y >= 0; --y)  // bitmaps run from the bottom row up
        for (int x = 0; x < IconSize; x += 2)
            ico.push_back(static_cast<uint8_t>(image.pixels[y * IconSize + x] << 4 | image.pixels[y * IconSize + x + 1]));
    for (int y = IconSize - 1; y >= 0; --y) {
        for (int x = 0; x < IconSize; x += 8) {
            uint8_t bits = 0;
            for (int k = 0; k < 8; ++k)
                if (image.pixels[y * IconSize + x + k] == 0) bits |= static_cast<uint8_t>(0x80 >> k);
            ico.push_back(bits);
        }
    }
    return true;
}

namespace {

std::string Header(const std::string& sources) {
    return "// Generated by tools/art/art_convert from " + sources + "; do not edit.\n"
           "// Regenerate: cmake --build BUILD --target regenerate-art (see assets/art/README.md).\n"
           "#include \"assets/assets.h\"\n";
}

void EmitBytes(std::string& out, const std::string& declaration, const uint8_t* data, size_t size, size_t perLine) {
    out += declaration + " = {\n";
    for (size_t i = 0; i < size; i += perLine) {
        out += "   ";
        for (size_t k = i; k < i + perLine && k < size; ++k) out += " " + std::to_string(data[k]) + ",";
        out += "\n";
    }
    out += "};\n";
}

std::string PaletteFile(const std::vector<uint8_t>& palette) {
    std::string out = Header("assets/art/palette.txt") + "\n// 256 entries of (r, g, b), 6-bit values.\n";
    out += "const uint8_t SourcePalette[768] = {\n";
    for (size_t i = 0; i < 256; i += 4) {
        out += "   ";
        for (size_t k = i; k < i + 4; ++k)
            for (int c = 0; c < 3; ++c) out += " " + std::to_string(palette[3 * k + c]) + ",";
        out += "  // " + std::to_string(i) + "\n";
    }
    return out + "};\n";
}

std::string LogoFile(const std::vector<uint8_t>& planes) {
    std::string out = Header("assets/art/logo.png") + "\n// Plane p, byte 80y + j: the pixel at row y, column 4j + p.\n";
    EmitBytes(out, "const uint8_t LogoPlanes[4 * 3680]", planes.data(), planes.size(), 20);
    return out;
}

std::string FontsFile(const std::vector<uint8_t>& intro, const std::vector<uint8_t>& loader) {
    std::string out = Header("assets/art/intro_font.png and assets/art/loader_font.png") +
                      "\n// 7 rows of 432 bytes: row y of glyph g at 432y + 8g, ink 184.\n";
    EmitBytes(out, "const uint8_t IntroFont[3024]", intro.data(), intro.size(), 24);
    out += "\n// 10 rows of 42 bytes: row r of glyph g at 42r + g, leftmost pixel in the top bit.\n";
    EmitBytes(out, "const uint8_t LoaderFont[420]", loader.data(), loader.size(), 21);
    return out;
}

std::string TextsFile(const std::vector<uint8_t>& pages, const std::string& ticker) {
    std::string out = Header("assets/art/pages.txt and assets/art/ticker.txt") +
                      "\n// Lines end with 0x01, pages with 0x02, the last page with 0x00.\n"
                      "const uint8_t PageText[491] = {\n";
    size_t i = 0;
    while (i < pages.size()) {
        size_t end = i;  // one output line per text line, its line end included
        while (pages[end] > 0x02) ++end;
        std::string shown(pages.begin() + i, pages.begin() + end);
        out += "   ";
        for (size_t k = i; k <= end; ++k) out += " " + std::to_string(pages[k]) + ",";
        if (pages[end] != 0x01) out += "  // end of page\n";
        else out += shown.empty() ? "  // (empty)\n" : "  // " + shown + "\n";
        i = end + 1;
    }
    out += "};\n\n// Credits for the ticker, 16 blanks first and 8 last.\nconst char TickerText[] =\n";
    for (size_t k = 0; k < ticker.size(); k += 64) out += "    \"" + ticker.substr(k, 64) + "\"\n";
    out += "    ;\nconst size_t TickerTextLength = sizeof(TickerText) - 1;\n";
    return out;
}

std::string IconFile(const std::vector<uint8_t>& ico) {
    std::string out = Header("assets/art/icon.png") + "\n// The same bytes as assets/icon.ico.\n";
    EmitBytes(out, "const uint8_t IconImage[]", ico.data(), ico.size(), 24);
    return out + "const size_t IconImageSize = sizeof(IconImage);\n";
}

}  // namespace

bool ConvertArtwork(const std::string& artDir, const std::string& outDir, std::string& error) {
    std::vector<uint8_t> palette, planes, introFont, loaderFont, pages, ico;
    std::string ticker;
    if (!ConvertPalette(artDir + "/palette.txt", palette, error) ||
        !ConvertLogo(artDir + "/logo.png", planes, error) ||
        !ConvertIntroFont(artDir + "/intro_font.png", introFont, error) ||
        !ConvertLoaderFont(artDir + "/loader_font.png", loaderFont, error) ||
        !ConvertPages(artDir + "/pages.txt", pages, error) ||
        !ConvertTicker(artDir + "/ticker.txt", ticker, error) ||
        !ConvertIcon(artDir + "/icon.png", ico, error))
        return false;
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"art_palette.cpp", PaletteFile(palette)},
        {"art_logo.cpp", LogoFile(planes)},
        {"art_fonts.cpp", FontsFile(introFont, loaderFont)},
        {"art_texts.cpp", TextsFile(pages, ticker)},
        {"art_icon.cpp", IconFile(ico)},
    };
    for (const auto& file : files)
        if (!WriteFile(outDir + "/" + file.name, file.text.data(), file.text.size(), error)) return false;
    return WriteFile(outDir + "/icon.ico", ico.data(), ico.size(), error);
}
