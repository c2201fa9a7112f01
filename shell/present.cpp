// Presentation: straight into the primary surface right after the vertical
// blank begins; no back buffer, no flip.
#include "shell/present.h"

#include <cstring>

#include "intro/intro.h"
#include "shell/display.h"
#include "shell/framerate.h"

namespace {

constexpr uint32_t DoubledModeWidth = 640;
constexpr uint32_t WordsPerRow = ScreenWidth / 4;  // 80 stores per 320-byte row
constexpr uint32_t PairsPerRow = ScreenWidth / 2;  // 160 stores per doubled row

// Display memory takes one 32-bit store at a time; volatile keeps the
// compiler from merging or widening them.
using DisplayWord = volatile uint32_t;

uint32_t LoadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

void CopyRows() {
    uint8_t* surface = static_cast<uint8_t*>(SurfaceDescription.lpSurface);
    for (int y = 0; y < ScreenHeight; ++y) {
        const uint8_t* source = ScreenBuffer + y * ScreenWidth;
        DisplayWord* row = reinterpret_cast<DisplayWord*>(surface + y * SurfaceDescription.lPitch);
        for (uint32_t i = 0; i < WordsPerRow; ++i) row[i] = LoadWord(source + 4 * i);
    }
}

// Every pixel becomes two by two: the bytes p0 p0 p1 p1 of each store, and
// each screen row is built again from its source row.
void CopyRowsDoubled() {
    uint8_t* surface = static_cast<uint8_t*>(SurfaceDescription.lpSurface);
    for (int y = 0; y < ScreenHeight; ++y) {
        const uint8_t* source = ScreenBuffer + y * ScreenWidth;
        for (int copy = 0; copy < 2; ++copy) {
            DisplayWord* row = reinterpret_cast<DisplayWord*>(
                surface + (2 * y + copy) * SurfaceDescription.lPitch);
            for (uint32_t i = 0; i < PairsPerRow; ++i) {
                uint32_t p0 = source[2 * i];
                uint32_t p1 = source[2 * i + 1];
                row[i] = p0 * 0x101u + p1 * 0x1010000u;
            }
        }
    }
}

}  // namespace

void CopyToSurface() {
    if (Display.modeWidth == DoubledModeWidth) {
        CopyRowsDoubled();
    } else {
        CopyRows();
    }
}

void PresentFrame() {
    plat::IDirectDrawSurface_Restore(PrimarySurface);
    MeasureFrameRate();
    plat::IDirectDraw_WaitForVerticalBlank(DirectDrawObject, plat::DDWAITVB_BLOCKBEGIN, nullptr);
    // Without a lock the surface is not written; the frame is skipped and the
    // next one tries again.
    if (plat::IDirectDrawSurface_Lock(PrimarySurface, nullptr, &SurfaceDescription,
                                      plat::DDLOCK_WAIT, nullptr) != plat::DD_OK) {
        return;
    }
    CopyToSurface();
    plat::IDirectDrawSurface_Unlock(PrimarySurface, SurfaceDescription.lpSurface);
}
