// The virtual display: the shared DirectDraw (platform/emulation/display.h)
// on the virtual clock, captured at Unlock.
//
// The display accepts 320x240x8 and 640x480x8 (less those --refuse names).
// The primary surface's pitch is the mode's width plus 64 bytes, so a copy
// that ignores the pitch shows; a new or restored surface holds the filler
// 0xA5 (padding included) until someone writes it. The capture takes each
// unlocked frame with the palette at its Unlock; WaitForVerticalBlank moves
// the virtual clock to the next blank (its end: a twentieth of the refresh
// later). --fail makes the named display steps fail.
#include "platform/emulation/display.h"
#include "platform/emulation/trace.h"
#include "platform/headless/backend.h"

namespace emulation {

using namespace headless;

bool ModeRefused(const DisplayMode& mode) { return ListsMode(gConfig.refused.data(), gConfig.refused.size(), mode); }

SurfaceLayout PrimaryLayout() { return SurfaceLayout{64, 0xA5}; }
bool DisplayOpened() { return true; }
bool DisplayTaken(plat::HWND) { return true; }
bool DisplayModeSet(const DisplayMode&) { return true; }
void DisplayClosed() {}

void PresentUnlocked(const Picture& picture) {
    const DisplayView view = CurrentDisplay();
    CaptureUnlockedFrame(picture.pixels, picture.pitch, picture.width, picture.height, view.palette);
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
        for (int i = 0; i < 256; ++i) {
            view.palette[3 * i] = picture.palette[i].peRed;
            view.palette[3 * i + 1] = picture.palette[i].peGreen;
            view.palette[3 * i + 2] = picture.palette[i].peBlue;
        }
    }
    return view;
}

}  // namespace headless
