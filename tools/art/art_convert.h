// Turns the editable artwork in assets/art/ into the program's built-in data.
// Every reader checks its source against the limits the intro and the
// overlay rely on and refuses it with a message naming the file, the place
// (x, y for pictures, line:column for texts) and the limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 256 entries of (r, g, b), 6-bit values: 768 bytes.
bool ConvertPalette(const std::string& path, std::vector<uint8_t>& palette, std::string& error);
// 320 x 46 indices 0..167 with columns 282..319 background: 4 planes of 3680 bytes.
bool ConvertLogo(const std::string& path, std::vector<uint8_t>& planes, std::string& error);
// 54 glyphs of 8 x 7, ink 184: 3024 bytes as 7 rows of 432.
bool ConvertIntroFont(const std::string& path, std::vector<uint8_t>& font, std::string& error);
// 42 glyphs of 8 x 10, ink 1 on paper 0: 420 bytes of 1 bit per pixel.
bool ConvertLoaderFont(const std::string& path, std::vector<uint8_t>& font, std::string& error);
// Pages of centred lines separated by "~" lines: 491 bytes with control bytes.
bool ConvertPages(const std::string& path, std::vector<uint8_t>& text, std::string& error);
// Credits words, lines joined by one blank, framed by 16 and 8 blanks: 530 characters.
bool ConvertTicker(const std::string& path, std::string& text, std::string& error);
// A 32 x 32 picture of at most 16 colours, index 0 transparent: an .ico file image.
bool ConvertIcon(const std::string& path, std::vector<uint8_t>& ico, std::string& error);

// Converts every source of artDir and writes the generated files into outDir
// (art_palette.cpp, art_logo.cpp, art_fonts.cpp, art_texts.cpp, art_icon.cpp
// and icon.ico). Nothing is written unless every source converts.
bool ConvertArtwork(const std::string& artDir, const std::string& outDir, std::string& error);

// Sizes of the converted data.
constexpr size_t PaletteBytes = 768;
constexpr size_t LogoWidth = 320, LogoHeight = 46, LogoPlaneBytes = 3680;
constexpr int LogoLastInkColumn = 281;
constexpr int LogoMaxIndex = 167;
constexpr int IntroGlyphs = 54, IntroGlyphWidth = 8, IntroGlyphHeight = 7;
constexpr uint8_t IntroInk = 184;
constexpr int LoaderGlyphs = 42, LoaderGlyphWidth = 8, LoaderGlyphHeight = 10;
constexpr int PageColumns = 28, PageRows = 7;
constexpr size_t PageTextBytes = 491;
constexpr size_t TickerLength = 530, TickerLeadBlanks = 16, TickerTailBlanks = 8;
constexpr int IconSize = 32, IconColours = 16;
