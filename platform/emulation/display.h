// DirectDraw as the emulating backends offer it: the DirectDraw objects, the
// co-operative level, the display modes, the one primary surface in memory,
// palettes, Lock/Unlock, colour fills, the vertical blank and surface loss,
// each call checked as the platform checks it (platform/emulation/README.md,
// "Display", lists the answer of every call).
//
// The backend decides only where the picture goes and how the program waits
// for the refresh: the hooks below. Every frame the program unlocks is handed
// to the presenter with the palette as it is at that Unlock, so what a backend
// shows is what the headless capture records.
//
// Single-threaded: every call comes from the program's thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace emulation {

constexpr plat::DWORD DDWAITVB_BLOCKBEGINEVENT = 0x02;
constexpr plat::DWORD DDWAITVB_BLOCKEND = 0x04;

struct DisplayMode {
    uint32_t width, height, bits;
};

// "320x240x8" (from begin to end) into a mode: three plain decimal numbers
// split by 'x' or 'X', width and height at most 65535, bits at most 32.
bool ParseMode(const char* begin, const char* end, DisplayMode& mode);
bool ListsMode(const DisplayMode* modes, size_t count, const DisplayMode& mode);  // mode among them

// The primary surface as the viewer is to see it: rows of pitch bytes, the
// 256 entries its palette holds (all black without one).
struct Picture {
    const uint8_t* pixels;
    int32_t pitch;
    uint32_t width, height;
    const plat::PALETTEENTRY* palette;
};

// The picture through its palette into 32-bit pixels, rows of outPitch
// pixels: each colour shifted to its place (shifts of red, green, blue), the
// top byte 0xFF. ARGB is {16, 8, 0}; the bytes R, G, B, A in memory {0, 8, 16}.
struct ChannelShifts {
    int red, green, blue;
};
void ExpandPicture(const Picture& picture, ChannelShifts shifts, uint32_t* out, size_t outPitch);

// Memory of the primary surface: padding bytes after each row's pixels, and
// the byte a new or restored surface holds until it is written.
struct SurfaceLayout {
    int32_t padding;
    uint8_t filler;
};

// ---- what the backend supplies
// Each backend defines all of these; those a backend has no use for it
// takes from a file of defaults/ that it names (a missing one is a link
// error, and so is one defined twice).
SurfaceLayout PrimaryLayout();
bool DisplayOpened();                    // DirectDrawCreate: the display can be reached
bool DisplayTaken(plat::HWND window);    // exclusive level set: the window shows the display
bool DisplayModeSet(const DisplayMode& mode);  // false: DDERR_GENERIC
void DisplayClosed();                    // the last DirectDraw object is released
void PresentUnlocked(const Picture& picture);  // the primary was unlocked
void PresentFilled(const Picture& picture);    // the primary was colour-filled
void PresentPoint(plat::DWORD flags);    // WaitForVerticalBlank: wait for the blank

// ---- the display's state, for the backend
// The run turns this mode down (the backends' --refuse / refuse=): until
// ResetDisplay, SetDisplayMode refuses it as a mode the display does not
// offer. A mode the display never offers needs no refusal.
void RefuseMode(const DisplayMode& mode);
bool PrimaryPicture(Picture& picture);   // false without a primary surface
DisplayMode CurrentMode();               // 0x0x0 before a mode is set
void LosePrimarySurface();               // the exclusive display is taken away
void ResetDisplay();                     // frees every object (between runs)
struct DisplayCounts {
    uint32_t directDraw, surfaces, palettes;
};
DisplayCounts LiveDisplayObjects();

}  // namespace emulation
