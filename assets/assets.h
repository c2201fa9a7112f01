// The program's built-in data. Everything it shows and plays is here; it
// reads no file.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds with VEXMOOR_PACKED_DATA (the Windows exe) carry the large items
// packed: there they are storage that UnpackBuiltInData fills once, before
// anything reads them. Elsewhere they are constant arrays and it does nothing.
#ifdef VEXMOOR_PACKED_DATA
#define VEXMOOR_BUILT_IN
void UnpackBuiltInData();
#else
#define VEXMOOR_BUILT_IN const
inline void UnpackBuiltInData() {}
#endif

// Display modes, tried in order; ended by an entry of width 0.
struct ModeEntry {
    uint16_t width, height, bits;
};
extern const ModeEntry ModeTable[3];

// Intro data.
extern VEXMOOR_BUILT_IN uint8_t SourcePalette[768];      // 256 x (r, g, b), each 0..63
extern VEXMOOR_BUILT_IN uint8_t LogoPlanes[4 * 3680];    // plane p: pixels of column p mod 4
extern VEXMOOR_BUILT_IN uint8_t IntroFont[3024];         // 54 glyphs 8x7, 7 rows of 432 bytes
extern const char IntroCharset[55];                      // 54 characters and a 0
extern const int8_t SineTable[256];                      // 127 sin(2 pi i / 256), rounded
extern const uint8_t TriangleList[246];                  // 82 triangles of 3 vertex indices
extern VEXMOOR_BUILT_IN uint8_t PageText[491];           // pages with 0x01, 0x02, 0x00 control bytes

// Loader overlay data.
extern VEXMOOR_BUILT_IN uint8_t LoaderFont[420];         // 42 glyphs 8x10, 1 bit per pixel
extern const char LoaderCharset[43];                     // 42 characters and a 0
extern VEXMOOR_BUILT_IN char TickerText[];               // credits text, ended by 0
extern const size_t TickerTextLength;                    // characters, without the 0

// The module image (XM).
extern VEXMOOR_BUILT_IN uint8_t ModuleImage[];
extern const size_t ModuleImageSize;

// The 32x32 16-colour icon as an .ico file image (resource id 200).
extern const uint8_t IconImage[];
extern const size_t IconImageSize;
