// The seam and the native Win32, winmm, DirectDraw and DirectSound headers in
// one translation unit. Only the win32 backend includes this.
//
// The seam comes first: the native headers define their COM helpers as
// function-like macros with the seam's own names (IDirectDraw_Lock(p,...)),
// which would rewrite the seam's declarations. They are removed below; the
// backend calls the interfaces' C++ methods instead.
#pragma once

#define PLATFORM_NATIVE_HEADERS
#include "platform/platform.h"

#include <cstring>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>
#include <ddraw.h>
#include <dsound.h>

#undef IDirectDraw_SetCooperativeLevel
#undef IDirectDraw_SetDisplayMode
#undef IDirectDraw_CreateSurface
#undef IDirectDraw_CreatePalette
#undef IDirectDraw_WaitForVerticalBlank
#undef IDirectDraw_Release
#undef IDirectDrawSurface_Blt
#undef IDirectDrawSurface_Lock
#undef IDirectDrawSurface_Unlock
#undef IDirectDrawSurface_Restore
#undef IDirectDrawSurface_SetPalette
#undef IDirectDrawSurface_Release
#undef IDirectDrawPalette_SetEntries
#undef IDirectSound_SetCooperativeLevel
#undef IDirectSound_CreateSoundBuffer
#undef IDirectSound_Release
#undef IDirectSoundBuffer_SetFormat
#undef IDirectSoundBuffer_QueryInterface
#undef IDirectSoundBuffer_GetStatus
#undef IDirectSoundBuffer_Restore
#undef IDirectSoundBuffer_Lock
#undef IDirectSoundBuffer_Unlock
#undef IDirectSoundBuffer_Play
#undef IDirectSoundBuffer_Stop
#undef IDirectSoundBuffer_Release
#undef IDirectSoundNotify_SetNotificationPositions
#undef IDirectSoundNotify_Release

namespace win32 {

// Opaque seam handles are the native ones under another name.
inline ::HWND Native(plat::HWND window) { return reinterpret_cast<::HWND>(window); }
inline plat::HWND Seam(::HWND window) { return reinterpret_cast<plat::HWND>(window); }
inline ::HINSTANCE NativeInstance(plat::HINSTANCE instance) {
    return static_cast<::HINSTANCE>(instance);
}

inline ::IDirectDraw* Native(plat::LPDIRECTDRAW object) {
    return reinterpret_cast<::IDirectDraw*>(object);
}
inline ::IDirectDrawSurface* Native(plat::LPDIRECTDRAWSURFACE object) {
    return reinterpret_cast<::IDirectDrawSurface*>(object);
}
inline ::IDirectDrawPalette* Native(plat::LPDIRECTDRAWPALETTE object) {
    return reinterpret_cast<::IDirectDrawPalette*>(object);
}
inline ::IDirectSound* Native(plat::LPDIRECTSOUND object) {
    return reinterpret_cast<::IDirectSound*>(object);
}
inline ::IDirectSoundBuffer* Native(plat::LPDIRECTSOUNDBUFFER object) {
    return reinterpret_cast<::IDirectSoundBuffer*>(object);
}
inline ::IDirectSoundNotify* Native(plat::LPDIRECTSOUNDNOTIFY object) {
    return reinterpret_cast<::IDirectSoundNotify*>(object);
}

inline ::GUID Native(const plat::GUID& id) {
    ::GUID native;
    native.Data1 = id.Data1;
    native.Data2 = id.Data2;
    native.Data3 = id.Data3;
    for (int i = 0; i < 8; ++i) native.Data4[i] = id.Data4[i];
    return native;
}
inline plat::GUID Seam(const ::GUID& id) {
    plat::GUID seam;
    seam.Data1 = id.Data1;
    seam.Data2 = id.Data2;
    seam.Data3 = id.Data3;
    for (int i = 0; i < 8; ++i) seam.Data4[i] = id.Data4[i];
    return seam;
}

// The display palette entry has the same four bytes in both worlds, so
// entry arrays are handed over as they are.
static_assert(sizeof(plat::PALETTEENTRY) == sizeof(::PALETTEENTRY), "palette entry size");
static_assert(offsetof(plat::PALETTEENTRY, peRed) == offsetof(::PALETTEENTRY, peRed), "red");
static_assert(offsetof(plat::PALETTEENTRY, peGreen) == offsetof(::PALETTEENTRY, peGreen), "green");
static_assert(offsetof(plat::PALETTEENTRY, peBlue) == offsetof(::PALETTEENTRY, peBlue), "blue");
static_assert(offsetof(plat::PALETTEENTRY, peFlags) == offsetof(::PALETTEENTRY, peFlags), "flags");
inline ::PALETTEENTRY* Native(const plat::PALETTEENTRY* entries) {
    return reinterpret_cast<::PALETTEENTRY*>(const_cast<plat::PALETTEENTRY*>(entries));
}

inline ::RECT Native(const plat::RECT& area) {
    ::RECT native;
    native.left = area.left;
    native.top = area.top;
    native.right = area.right;
    native.bottom = area.bottom;
    return native;
}

}  // namespace win32
