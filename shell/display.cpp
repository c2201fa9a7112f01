// Takes the display: the DirectDraw object, exclusive full screen in the
// first mode of the table the display accepts, the primary surface cleared
// to colour 0, an all-black palette, to which the intro's palette is handed
// whenever a fade changes it. Every DirectDraw step that can fail ends the
// program through FatalCheck with a message of its own.
#include "shell/display.h"

#include "assets/assets.h"
#include "intro/host.h"
#include "intro/intro.h"
#include "shell/program.h"

plat::LPDIRECTDRAW DirectDrawObject = nullptr;
plat::LPDIRECTDRAWSURFACE PrimarySurface = nullptr;
plat::LPDIRECTDRAWPALETTE PaletteObject = nullptr;

plat::DDSURFACEDESC SurfaceDescription = {
    plat::SurfaceDescriptionSize, plat::DDSD_CAPS, 0, 0, 0, 0, nullptr, {plat::DDSCAPS_PRIMARYSURFACE}};
plat::DDBLTFX FillEffects = {plat::BltEffectsSize, 0};

DisplayDescriptor Display = {};

namespace {

constexpr plat::DWORD CooperativeFlags =
    plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE | plat::DDSCL_ALLOWMODEX;  // 0x51
constexpr plat::DWORD PaletteCaps = plat::DDPCAPS_8BIT | plat::DDPCAPS_ALLOW256;  // 0x44
constexpr char ErrorCaption[] = "** VEXMOOR LOADER ERROR**";

void SearchDisplayMode() {
    for (const ModeEntry* mode = ModeTable;; ++mode) {
        Display.modeWidth = mode->width;
        Display.modeHeight = mode->height;
        Display.modeBits = mode->bits;
        if (mode->width == 0) FatalCheck(plat::DDERR_GENERIC, "FATAL: UNABLE TO SET DiSPLAY MODE.");
        if (plat::IDirectDraw_SetDisplayMode(DirectDrawObject, mode->width, mode->height,
                                             mode->bits) == plat::DD_OK) {
            return;
        }
    }
}

}  // namespace

void SetupDisplay() {
    ExpandSourcePalette();
    FatalCheck(plat::DirectDrawCreate(nullptr, &DirectDrawObject, nullptr),
               "FATAL: UNABLE TO CREATE DiRECTDRAW OBJECT.");
    FatalCheck(plat::IDirectDraw_SetCooperativeLevel(DirectDrawObject, MainWindow, CooperativeFlags),
               "FATAL: UNABLE TO SET COOPERATiVE LEVEL.");
    SearchDisplayMode();
    FatalCheck(plat::IDirectDraw_CreateSurface(DirectDrawObject, &SurfaceDescription,
                                               &PrimarySurface, nullptr),
               "FATAL: UNABLE TO CREATE PRiMARY SURFACE.");
    plat::IDirectDrawSurface_Blt(PrimarySurface, nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL,
                                 &FillEffects);
    if (Display.modeBits == 8) {
        FatalCheck(plat::IDirectDraw_CreatePalette(DirectDrawObject, PaletteCaps, CurrentPalette,
                                                   &PaletteObject, nullptr),
                   "FATAL: UNABLE TO CREATE PALETTE.");
        FatalCheck(plat::IDirectDrawSurface_SetPalette(PrimarySurface, PaletteObject),
                   "FATAL: UNABLE TO SET PALETTE.");
    }
    plat::SetFocus(MainWindow);
    plat::SetCursor(nullptr);
}

void FatalCheck(plat::HRESULT result, const char* message) {
    if (result == plat::DD_OK) return;
    ReleaseDisplayObjects();
    plat::ShowWindow(MainWindow, plat::SW_HIDE);
    plat::MessageBoxA(nullptr, message, ErrorCaption, plat::MB_OK);
    plat::ExitProcess(static_cast<plat::UINT>(Message.wParam));
}

// No wait for the vertical blank. The palette object exists from the display
// set-up on; the test for it only matters to code that runs the intro alone.
void UploadPalette() {
    if (PaletteObject == nullptr) return;
    plat::IDirectDrawPalette_SetEntries(PaletteObject, 0, 0, 256, CurrentPalette);
}

// The palette object is left alone: releasing the display object ends it.
void ReleaseDisplayObjects() {
    if (DirectDrawObject == nullptr) return;
    if (PrimarySurface != nullptr) {
        plat::IDirectDrawSurface_Release(PrimarySurface);
        PrimarySurface = nullptr;
    }
    plat::IDirectDraw_Release(DirectDrawObject);
    DirectDrawObject = nullptr;
}
