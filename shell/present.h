// Presentation: the ScreenBuffer into the primary surface after the
// vertical blank, doubled in the 640x480 mode.
#pragma once

#include "platform/platform.h"

void PresentFrame();
// Reads the ScreenBuffer and writes through lpSurface and lPitch of
// SurfaceDescription (shell/display.h); only between Lock and Unlock.
// Doubles every pixel when Display.modeWidth is 640.
void CopyToSurface();
