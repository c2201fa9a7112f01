// The intro's two palettes, and the built-in one expanded into the target.
#include "assets/assets.h"
#include "intro/intro.h"

plat::PALETTEENTRY CurrentPalette[256] = {};
plat::PALETTEENTRY TargetPalette[256] = {};

namespace {
constexpr int SixBitShift = 2;  // 6-bit values times 4: 63 becomes 252
}

void ExpandSourcePalette() {
    for (int i = 0; i < 256; ++i) {
        TargetPalette[i].peRed = static_cast<uint8_t>(SourcePalette[3 * i] << SixBitShift);
        TargetPalette[i].peGreen = static_cast<uint8_t>(SourcePalette[3 * i + 1] << SixBitShift);
        TargetPalette[i].peBlue = static_cast<uint8_t>(SourcePalette[3 * i + 2] << SixBitShift);
        TargetPalette[i].peFlags = 0;
    }
}
