// DirectDraw calls on the first interface versions, with the translation of
// the surface description and blit records.
#include "platform/win32/native.h"

namespace {

// Only the exact size passes, not a larger one, because a different size means a record laid out
// differently from the seam's.
bool SeamSizeOk(plat::DWORD size, plat::DWORD expected) { return size == expected; }

::DDSURFACEDESC NativeSurfaceDesc(const plat::DDSURFACEDESC& seam) {
    ::DDSURFACEDESC native;
    // Fields that are not copied below reach DirectDraw as zero instead of stack leftovers. The
    // size is the native one, never the caller's, since DirectDraw checks it against its own
    // layout.
    std::memset(&native, 0, sizeof native);
    native.dwSize = sizeof native;
    native.dwFlags = seam.dwFlags;
    native.dwHeight = seam.dwHeight;
    native.dwWidth = seam.dwWidth;
    native.lPitch = seam.lPitch;
    native.dwBackBufferCount = seam.dwBackBufferCount;
    native.lpSurface = seam.lpSurface;
    native.ddsCaps.dwCaps = seam.ddsCaps.dwCaps;
    return native;
}

// What Lock and CreateSurface report back to the program.
void CopySurfaceDesc(const ::DDSURFACEDESC& native, plat::DDSURFACEDESC* seam) {
    // dwSize is deliberately not copied: the program's record keeps its 108, so it passes
    // SeamSizeOk again when it is reused for another call.
    seam->dwFlags = native.dwFlags;
    seam->dwHeight = native.dwHeight;
    seam->dwWidth = native.dwWidth;
    seam->lPitch = native.lPitch;
    seam->dwBackBufferCount = native.dwBackBufferCount;
    seam->lpSurface = native.lpSurface;
    seam->ddsCaps.dwCaps = native.ddsCaps.dwCaps;
}

}  // namespace

// The checks of the seam's own records and out-pointers are the emulating
// backends' too (platform/emulation/display.cpp), with the same codes; the
// rest is the native call's.
plat::HRESULT plat::DirectDrawCreate(const GUID* driver, LPDIRECTDRAW* directDraw, void* outer) {
    if (directDraw == nullptr) return DDERR_INVALIDPARAMS;
    ::GUID nativeDriver;
    if (driver != nullptr) nativeDriver = win32::Native(*driver);
    ::LPDIRECTDRAW native = nullptr;
    const ::HRESULT result = ::DirectDrawCreate(driver != nullptr ? &nativeDriver : nullptr,
                                                &native, static_cast<::IUnknown*>(outer));
    *directDraw = reinterpret_cast<LPDIRECTDRAW>(native);
    return result;
}

// The flags go through unchanged. That relies on the seam's constants having the native values,
// which constants.cpp checks at compile time.
plat::HRESULT plat::IDirectDraw_SetCooperativeLevel(LPDIRECTDRAW directDraw, HWND window,
                                                    DWORD flags) {
    return win32::Native(directDraw)->SetCooperativeLevel(win32::Native(window), flags);
}

plat::HRESULT plat::IDirectDraw_SetDisplayMode(LPDIRECTDRAW directDraw, DWORD width, DWORD height,
                                               DWORD bitsPerPixel) {
    return win32::Native(directDraw)->SetDisplayMode(width, height, bitsPerPixel);
}

plat::HRESULT plat::IDirectDraw_CreateSurface(LPDIRECTDRAW directDraw, DDSURFACEDESC* description,
                                              LPDIRECTDRAWSURFACE* surface, void* outer) {
    if (surface == nullptr || description == nullptr ||
        !SeamSizeOk(description->dwSize, plat::SurfaceDescriptionSize)) {
        return DDERR_INVALIDPARAMS;
    }
    ::DDSURFACEDESC native = NativeSurfaceDesc(*description);
    ::LPDIRECTDRAWSURFACE made = nullptr;
    const ::HRESULT result = win32::Native(directDraw)->CreateSurface(
        &native, &made, static_cast<::IUnknown*>(outer));
    *surface = reinterpret_cast<LPDIRECTDRAWSURFACE>(made);
    return result;
}

plat::HRESULT plat::IDirectDraw_CreatePalette(LPDIRECTDRAW directDraw, DWORD flags,
                                              const PALETTEENTRY* entries,
                                              LPDIRECTDRAWPALETTE* palette, void* outer) {
    if (palette == nullptr) return DDERR_INVALIDPARAMS;
    ::LPDIRECTDRAWPALETTE made = nullptr;
    const ::HRESULT result = win32::Native(directDraw)->CreatePalette(
        flags, win32::Native(entries), &made, static_cast<::IUnknown*>(outer));
    *palette = reinterpret_cast<LPDIRECTDRAWPALETTE>(made);
    return result;
}

plat::HRESULT plat::IDirectDraw_WaitForVerticalBlank(LPDIRECTDRAW directDraw, DWORD flags,
                                                     HANDLE event) {
    return win32::Native(directDraw)->WaitForVerticalBlank(flags, event);
}

// Gives back the reference count that the native Release reports. After it reaches 0 the pointer
// must not be used again.
uint32_t plat::IDirectDraw_Release(LPDIRECTDRAW directDraw) {
    return win32::Native(directDraw)->Release();
}

plat::HRESULT plat::IDirectDrawSurface_Blt(LPDIRECTDRAWSURFACE surface, RECT* destination,
                                           LPDIRECTDRAWSURFACE source, RECT* sourceRect,
                                           DWORD flags, DDBLTFX* effects) {
    ::RECT nativeDestination;
    ::RECT nativeSource;
    if (destination != nullptr) nativeDestination = win32::Native(*destination);
    if (sourceRect != nullptr) nativeSource = win32::Native(*sourceRect);
    ::DDBLTFX nativeEffects;
    std::memset(&nativeEffects, 0, sizeof nativeEffects);
    nativeEffects.dwSize = sizeof nativeEffects;
    if (effects != nullptr) {
        if (!SeamSizeOk(effects->dwSize, plat::BltEffectsSize)) return DDERR_INVALIDPARAMS;
        nativeEffects.dwFillColor = effects->dwFillColor;
    }
    return win32::Native(surface)->Blt(destination != nullptr ? &nativeDestination : nullptr,
                                       win32::Native(source),
                                       sourceRect != nullptr ? &nativeSource : nullptr, flags,
                                       effects != nullptr ? &nativeEffects : nullptr);
}

plat::HRESULT plat::IDirectDrawSurface_Lock(LPDIRECTDRAWSURFACE surface, RECT* area,
                                            DDSURFACEDESC* description, DWORD flags,
                                            HANDLE event) {
    if (description == nullptr || !SeamSizeOk(description->dwSize, plat::SurfaceDescriptionSize)) {
        return DDERR_INVALIDPARAMS;
    }
    ::RECT nativeArea;
    if (area != nullptr) nativeArea = win32::Native(*area);
    ::DDSURFACEDESC native = NativeSurfaceDesc(*description);
    const ::HRESULT result = win32::Native(surface)->Lock(
        area != nullptr ? &nativeArea : nullptr, &native, flags, event);
    // A failed lock leaves the program's record as it was: no stale address
    // to write through.
    if (result == DD_OK) CopySurfaceDesc(native, description);
    return result;
}

// The address is the one Lock reported in lpSurface, handed on unconverted because that field was
// copied unchanged.
plat::HRESULT plat::IDirectDrawSurface_Unlock(LPDIRECTDRAWSURFACE surface, void* lockedAddress) {
    return win32::Native(surface)->Unlock(lockedAddress);
}

// Gets memory back for a surface reported as DDERR_SURFACELOST. The pixels do not come back with
// it, so the caller has to draw them again.
plat::HRESULT plat::IDirectDrawSurface_Restore(LPDIRECTDRAWSURFACE surface) {
    return win32::Native(surface)->Restore();
}

plat::HRESULT plat::IDirectDrawSurface_SetPalette(LPDIRECTDRAWSURFACE surface,
                                                  LPDIRECTDRAWPALETTE palette) {
    return win32::Native(surface)->SetPalette(win32::Native(palette));
}

uint32_t plat::IDirectDrawSurface_Release(LPDIRECTDRAWSURFACE surface) {
    return win32::Native(surface)->Release();
}

// Replaces count entries starting at first: first 10 with count 5 changes entries 10 to 14. The
// array's own first element goes to entry 10, not its eleventh.
plat::HRESULT plat::IDirectDrawPalette_SetEntries(LPDIRECTDRAWPALETTE palette, DWORD flags,
                                                  DWORD first, DWORD count,
                                                  const PALETTEENTRY* entries) {
    return win32::Native(palette)->SetEntries(flags, first, count, win32::Native(entries));
}
