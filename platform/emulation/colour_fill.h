// IDirectDrawSurface::Blt as the emulating backends offer it: colour fills
// only (the program copies pictures through Lock), of the whole surface or
// of a rectangle inside it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace emulation {

// Checks the call against a surface of width x height pixels (rows of pitch
// bytes at pixels; the padding after each row's pixels is left alone) and
// fills. DD_OK, or DDERR_INVALIDPARAMS for another kind of blit or a
// rectangle outside the surface, DDERR_SURFACELOST while the surface is
// lost, DDERR_SURFACEBUSY while it is locked. Flags besides DDBLT_COLORFILL (DDBLT_WAIT) are taken.
plat::HRESULT ColourFill(uint8_t* pixels, int32_t pitch, uint32_t width, uint32_t height, bool lost, bool locked,
                         plat::RECT* destination, plat::LPDIRECTDRAWSURFACE source, plat::RECT* sourceRect,
                         plat::DWORD flags, plat::DDBLTFX* effects);

}  // namespace emulation
