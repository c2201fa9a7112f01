// Takes the display: the DirectDraw object, exclusive full screen in the
// first mode of the table the display accepts, the primary surface cleared
// to colour 0, an all-black palette; then prepares the rest of the program
// in a fixed order. Every DirectDraw step that can fail ends the program
// through FatalCheck with a message of its own.
#include "shell/display.h"

#include "assets/assets.h"
#include "intro/intro.h"
#include "player/player.h"
#include "shell/mainloop.h"
#include "shell/overlay.h"
#include "shell/shared.h"

plat::LPDIRECTDRAW DirectDrawObject = nullptr;
plat::LPDIRECTDRAWSURFACE PrimarySurface = nullptr;
plat::LPDIRECTDRAWPALETTE PaletteObject = nullptr;

// The classic record sizes; the backend fills the host's own records.
constexpr plat::DWORD SurfaceDescriptionSize = 108;
constexpr plat::DWORD BltEffectsSize = 100;

plat::DDSURFACEDESC SurfaceDescription = {
    SurfaceDescriptionSize, plat::DDSD_CAPS, 0, 0, 0, 0, nullptr, {plat::DDSCAPS_PRIMARYSURFACE}};
plat::DDBLTFX FillEffects = {BltEffectsSize, 0};

DisplayDescriptor Display = {};

namespace {

constexpr plat::DWORD CooperativeFlags =
    plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE | plat::DDSCL_ALLOWMODEX;  // 0x51
constexpr plat::DWORD PaletteCaps = plat::DDPCAPS_8BIT | plat::DDPCAPS_ALLOW256;  // 0x44
constexpr int ModeTextColumn = 6;

// What the player is given: mono 16-bit at 44100 Hz in a two-second stream,
// a high-priority thread, the image kept (it is built in), amplification 7.
constexpr uint32_t MixRate = 44100;
constexpr uint32_t PlayerOptions = SixteenBitOutput | LongBuffer | HighPriorityThread | KeepImage;
constexpr uint32_t Amplification = 7;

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

// "320X240X8 " into the status line from column 6.
void WriteModeText() {
    char* start = StatusLine + ModeTextColumn;
    char* p = AppendDecimal(Display.modeWidth, start);
    *p++ = 'X';
    p = AppendDecimal(Display.modeHeight, p);
    *p++ = 'X';
    p = AppendDecimal(Display.modeBits, p);
    *p++ = ' ';
    ModeTextLength = static_cast<uint32_t>(p - start);
}

}  // namespace

void SetupDisplay() {
    ExpandSourcePalette();
    FatalCheck(plat::DirectDrawCreate(nullptr, &DirectDrawObject, nullptr),
               "FATAL: UNABLE TO CREATE DiRECTDRAW OBJECT.");
    FatalCheck(plat::IDirectDraw_SetCooperativeLevel(DirectDrawObject, MainWindow, CooperativeFlags),
               "FATAL: UNABLE TO SET COOPERATiVE LEVEL.");
    SearchDisplayMode();
    WriteModeText();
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
    if (NoSound != 1) {
        BuildPitchTables();
        LoadModule(ModuleImage, ModuleImageSize, nullptr, MainWindow, MixRate, PlayerOptions,
                   Amplification);
    }
    IntroPrepare();
    PrepareOverlay();
    plat::SetThreadPriority(plat::GetCurrentThread(), plat::THREAD_PRIORITY_HIGHEST);
}

void FatalCheck(plat::HRESULT result, const char* message) {
    if (result == plat::DD_OK) return;
    ReleaseDisplayObjects();
    plat::ShowWindow(MainWindow, plat::SW_HIDE);
    plat::MessageBoxA(nullptr, message, ErrorCaption, plat::MB_OK);
    plat::ExitProcess(static_cast<plat::UINT>(Message.wParam));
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
