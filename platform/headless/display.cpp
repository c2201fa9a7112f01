// The virtual display: the shared DirectDraw (platform/emulation/display.h)
// on the virtual clock, seen by the frame hook.
//
// The display accepts 320x240x8 and 640x480x8 (less those --refuse names).
// The primary surface's pitch is the mode's width plus 64 bytes, so a copy
// that ignores the pitch shows; a new or restored surface holds the filler
// 0xA5 (padding included) until someone writes it. Each unlocked frame is
// kept with the palette at its Unlock and handed to the frame hook when the
// main loop notes the frame as presented (NoteFramePresented): one picture
// per presented frame, and a frame without an Unlock repeats the last one.
// WaitForVerticalBlank moves the virtual clock to the next blank (its end: a
// twentieth of the refresh later). --fail makes the named display steps fail.
#include <cstring>
#include <vector>

#include "platform/emulation/display.h"
#include "platform/emulation/trace.h"
#include "platform/headless/backend.h"

namespace headless {
namespace {

// The picture of the last Unlock: grows with the mode, never per frame.
auto& gPicture = *new std::vector<uint8_t>;  // width x height indices
uint32_t gWidth = 0, gHeight = 0;
uint8_t gPalette[768];
bool gHavePicture = false;

void PaletteBytes(const plat::PALETTEENTRY* palette, uint8_t* bytes) {
    for (int i = 0; i < 256; ++i) {
        bytes[3 * i] = palette[i].peRed;
        bytes[3 * i + 1] = palette[i].peGreen;
        bytes[3 * i + 2] = palette[i].peBlue;
    }
}

}  // namespace

void HandFrame(uint32_t frameNumber) {
    if (!gHavePicture || !gConfig.outputs.frame) return;
    gConfig.outputs.frame(Frame{frameNumber, gWidth, gHeight, gPicture.data(), gPalette});
}

void ResetPicture() {
    gHavePicture = false;
    gPicture.clear();
    gWidth = gHeight = 0;
}

}  // namespace headless

namespace emulation {

using namespace headless;

SurfaceLayout PrimaryLayout() { return SurfaceLayout{64, 0xA5}; }
bool DisplayModeSet(const DisplayMode&) { return true; }
void DisplayClosed() {}

void PresentUnlocked(const Picture& picture) {
    if (!gConfig.outputs.frame) return;  // nobody looks
    gWidth = picture.width;
    gHeight = picture.height;
    gPicture.resize(size_t(gWidth) * gHeight);
    for (uint32_t y = 0; y < gHeight; ++y) {
        std::memcpy(gPicture.data() + size_t(y) * gWidth, picture.pixels + size_t(y) * picture.pitch, gWidth);
    }
    PaletteBytes(picture.palette, gPalette);
    gHavePicture = true;
}

void PresentFilled(const Picture&) {}  // a fill is seen with the next unlocked frame

void PresentPoint(plat::DWORD flags) {
    uint64_t when = NextVerticalBlank(NowMicros());
    // The blank lasts about a twentieth of the refresh.
    if (flags == DDWAITVB_BLOCKEND) when += VerticalBlankPeriodMicros(1) / 20;
    AdvanceTo(when);
}

}  // namespace emulation

namespace headless {

DisplayView CurrentDisplay() {
    DisplayView view{};
    const emulation::DisplayMode mode = emulation::CurrentMode();
    view.width = mode.width;
    view.height = mode.height;
    view.bits = mode.bits;
    emulation::Picture picture;
    if (emulation::PrimaryPicture(picture)) {
        view.pitch = picture.pitch;
        view.pixels = picture.pixels;
        PaletteBytes(picture.palette, view.palette);
    }
    return view;
}

}  // namespace headless
