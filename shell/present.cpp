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

// Words moved per group: the group's loads all come before its stores, so
// the stores issue back to back instead of one per trip round a loop.
constexpr uint32_t GroupWords = 4;
static_assert(WordsPerRow % GroupWords == 0, "a row is whole groups");

// The doubled rows are made a 32-bit unit at a time; volatile keeps the
// compiler from merging or widening their stores.
using DisplayWord = volatile uint32_t;

uint32_t LoadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

DisplayWord* SurfaceRow(int y) {
    uint8_t* surface = static_cast<uint8_t*>(SurfaceDescription.lpSurface);
    return reinterpret_cast<DisplayWord*>(surface + y * SurfaceDescription.lPitch);
}

// A row of 320 bytes is 80 whole 32-bit units. Copied by the C library, in
// the widest stores the CPU has (as its string moves do), the bytes are the
// same for a fraction of 80 narrow stores' time (the copy was most of a
// steady frame); a surface whose rows follow each other is one copy.
void CopyRows() {
    static_assert(ScreenWidth % 4 == 0, "a row is whole 32-bit units");
    uint8_t* surface = static_cast<uint8_t*>(SurfaceDescription.lpSurface);
    if (SurfaceDescription.lPitch == ScreenWidth) {
        std::memcpy(surface, ScreenBuffer, size_t(ScreenWidth) * ScreenHeight);
        return;
    }
    for (int y = 0; y < ScreenHeight; ++y) {
        std::memcpy(surface + y * SurfaceDescription.lPitch, ScreenBuffer + y * ScreenWidth, ScreenWidth);
    }
}

// Every pixel becomes two by two: the bytes p0 p0 p1 p1 of each store. A
// source word gives two stores, written to both rows of the pair.
uint32_t DoubleLow(uint32_t w) {
    return (w & 0xFFu) * 0x101u + ((w >> 8) & 0xFFu) * 0x1010000u;
}
uint32_t DoubleHigh(uint32_t w) { return DoubleLow(w >> 16); }

void CopyRowsDoubled() {
    constexpr uint32_t SourceWords = GroupWords / 2;  // each makes two stores
    for (int y = 0; y < ScreenHeight; ++y) {
        const uint8_t* source = ScreenBuffer + y * ScreenWidth;
        DisplayWord* upper = SurfaceRow(2 * y);
        DisplayWord* lower = SurfaceRow(2 * y + 1);
        for (uint32_t i = 0; i < WordsPerRow; i += SourceWords) {
            uint32_t w[GroupWords];
#pragma GCC unroll 4
            for (uint32_t k = 0; k < SourceWords; ++k) {
                uint32_t s = LoadWord(source + 4 * (i + k));
                w[2 * k] = DoubleLow(s);
                w[2 * k + 1] = DoubleHigh(s);
            }
#pragma GCC unroll 4
            for (uint32_t k = 0; k < GroupWords; ++k) upper[2 * i + k] = w[k];
#pragma GCC unroll 4
            for (uint32_t k = 0; k < GroupWords; ++k) lower[2 * i + k] = w[k];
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
