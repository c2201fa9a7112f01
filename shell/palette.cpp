// The built-in palette into display entries, and the current palette to the
// display.
#include "assets/assets.h"
#include "shell/display.h"
#include "shell/shared.h"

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

// No wait for the vertical blank. The palette object exists from the display
// set-up on; the test for it only matters to code that runs the intro alone.
void UploadPalette() {
    if (PaletteObject == nullptr) return;
    plat::IDirectDrawPalette_SetEntries(PaletteObject, 0, 0, 256, CurrentPalette);
}
