// Display set-up, fatal errors and the DirectDraw objects.
#pragma once

#include "platform/platform.h"

extern plat::LPDIRECTDRAW DirectDrawObject;
extern plat::LPDIRECTDRAWSURFACE PrimarySurface;
extern plat::LPDIRECTDRAWPALETTE PaletteObject;
extern plat::DDSURFACEDESC SurfaceDescription;  // size 108, primary caps; filled by Lock
extern plat::DDBLTFX FillEffects;               // size 100, fill colour 0

void SetupDisplay();
// Returns at once when result is 0; otherwise releases the display objects,
// hides the window, shows the message and ends the process with code 0.
void FatalCheck(plat::HRESULT result, const char* message);
// Releases the primary surface and then the DirectDraw object, where they
// exist, and forgets them.
void ReleaseDisplayObjects();
