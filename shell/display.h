// Display set-up, fatal errors and the DirectDraw objects. UploadPalette,
// which the intro asks of its host (intro/host.h), is defined here too.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The display mode in use and the overlay's drawing target.
struct DisplayDescriptor {
    uint32_t modeWidth;     // 320 or 640
    uint32_t modeHeight;    // 240 or 480
    uint32_t modeBits;      // 8
    uint8_t* targetPixels;  // the image the overlay draws into
    uint32_t targetOffset;  // byte offset of the overlay's area in it
    uint32_t targetPitch;   // pixels from one row to the next
    uint32_t targetWidth;   // pixels
    uint32_t targetHeight;  // rows
    uint32_t targetBits;    // 8
    uint32_t inkIndex;      // overlay font's set pixels
    uint32_t paperIndex;    // font's clear pixels and the bars
};
extern DisplayDescriptor Display;

extern plat::LPDIRECTDRAW DirectDrawObject;
extern plat::LPDIRECTDRAWSURFACE PrimarySurface;
extern plat::LPDIRECTDRAWPALETTE PaletteObject;
extern plat::DDSURFACEDESC SurfaceDescription;  // size 108, primary caps; filled by Lock
extern plat::DDBLTFX FillEffects;               // size 100, fill colour 0

// Takes the display: exclusive full screen in the first accepted mode (into
// Display), the primary surface cleared, the all-black palette attached,
// focus and no cursor.
void SetupDisplay();
// Returns at once when result is 0; otherwise releases the display objects,
// hides the window, shows the message and ends the process with code 0.
void FatalCheck(plat::HRESULT result, const char* message);
// Releases the primary surface and then the DirectDraw object, where they
// exist, and forgets them.
void ReleaseDisplayObjects();
