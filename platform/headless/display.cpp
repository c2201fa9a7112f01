// The virtual display: DirectDraw object, display modes, the primary surface
// in memory and the palette.
//
// The display accepts 320x240x8 and 640x480x8 (less those --refuse names)
// and refuses every other mode with DDERR_UNSUPPORTED. The primary surface's
// pitch is the mode's width plus 64 bytes, so a copy that ignores the pitch
// shows; a new or restored surface holds the filler 0xA5 (padding
// included) until someone writes it. A colour-fill Blt fills the visible
// width only. The display palette is the palette attached to the primary
// surface. Releasing the DirectDraw object releases everything it made.
// Released objects are freed; their handles find nothing afterwards.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/emulation/handles.h"
#include "platform/emulation/results.h"
#include "platform/headless/backend.h"

namespace plat {

struct IDirectDraw {
    uint32_t references = 1;
    HWND window = nullptr;
    DWORD level = 0;
    DWORD width = 0, height = 0, bits = 0;  // 0: the desktop's mode, never changed
};

struct IDirectDrawPalette {
    IDirectDraw* owner = nullptr;
    uint32_t references = 1;
    PALETTEENTRY entries[256]{};
};

struct IDirectDrawSurface {
    IDirectDraw* owner = nullptr;
    uint32_t references = 1;
    DWORD width = 0, height = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> memory;
    bool locked = false;
    bool lost = false;
    IDirectDrawPalette* palette = nullptr;
};

}  // namespace plat

namespace headless {
namespace {

using namespace plat;

using emulation::DDERR_INVALIDOBJECT;
using emulation::DDERR_INVALIDPARAMS;
using emulation::DDERR_NOEXCLUSIVEMODE;
using emulation::DDERR_NOTLOCKED;
using emulation::DDERR_PRIMARYSURFACEALREADYEXISTS;
using emulation::DDERR_SURFACEBUSY;
constexpr DWORD DdwaitvbBlockEnd = 0x04;
constexpr int32_t PitchPadding = 64;
constexpr uint8_t Filler = 0xA5;
constexpr DWORD DescriptionSize = 108;
constexpr DWORD BltFxSize = 100;

// Live objects, freed when released.
emulation::HandleTable<IDirectDraw> gDraws;
emulation::HandleTable<IDirectDrawSurface> gSurfaces;
emulation::HandleTable<IDirectDrawPalette> gPalettes;
IDirectDrawSurface* gPrimary = nullptr;  // the object, not its handle

bool Accepts(DWORD width, DWORD height, DWORD bits) {
    const bool tableMode = bits == 8 && ((width == 320 && height == 240) || (width == 640 && height == 480));
    if (!tableMode) return false;
    for (const Mode& mode : gConfig.refused) {
        if (mode.width == width && mode.height == height && mode.bits == bits) return false;
    }
    return true;
}

void DropPaletteReference(IDirectDrawPalette* palette) {
    if (palette && --palette->references == 0) gPalettes.Free(gPalettes.HandleOf(palette));
}

// Frees the surface; the palette attached to it loses a reference.
void ReleaseSurface(IDirectDrawSurface* surface) {
    DropPaletteReference(surface->palette);
    if (gPrimary == surface) gPrimary = nullptr;
    gSurfaces.Free(gSurfaces.HandleOf(surface));
}

}  // namespace

void LosePrimarySurface() {
    if (gPrimary) gPrimary->lost = true;
}

void ResetDisplay() {
    gDraws.Clear();
    gSurfaces.Clear();
    gPalettes.Clear();
    gPrimary = nullptr;
}

void DisplayCounts(Counts& counts) {
    counts.directDraw = gDraws.Count();
    counts.surfaces = gSurfaces.Count();
    counts.palettes = gPalettes.Count();
}

DisplayView CurrentDisplay() {
    DisplayView view{};
    gDraws.ForEach([&](IDirectDraw*, const IDirectDraw& d) {
        if (d.width) {
            view.width = d.width;
            view.height = d.height;
            view.bits = d.bits;
        }
    });
    if (gPrimary) {
        view.pitch = gPrimary->pitch;
        view.pixels = gPrimary->memory.data();
        if (gPrimary->palette) {
            for (int i = 0; i < 256; ++i) {
                view.palette[3 * i] = gPrimary->palette->entries[i].peRed;
                view.palette[3 * i + 1] = gPrimary->palette->entries[i].peGreen;
                view.palette[3 * i + 2] = gPrimary->palette->entries[i].peBlue;
            }
        }
    }
    return view;
}

}  // namespace headless

namespace plat {

using namespace headless;

HRESULT DirectDrawCreate(const GUID* driver, LPDIRECTDRAW* directDraw, void* outer) {
    Trace("DirectDrawCreate");
    if (!directDraw || outer || driver) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (Fails(Step::DirectDrawCreate)) return DDERR_GENERIC;
    *directDraw = gDraws.Add(std::make_unique<IDirectDraw>());
    return DD_OK;
}

HRESULT IDirectDraw_SetCooperativeLevel(LPDIRECTDRAW drawHandle, HWND window, DWORD flags) {
    Trace("IDirectDraw_SetCooperativeLevel 0x%X", flags);
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return DDERR_INVALIDOBJECT;
    if (Fails(Step::SetCooperativeLevel)) return DDERR_GENERIC;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    if (exclusive != ((flags & DDSCL_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
    if (exclusive && !window) return DDERR_INVALIDPARAMS;  // exclusive mode needs a window
    directDraw->window = window;
    directDraw->level = flags;
    return DD_OK;
}

HRESULT IDirectDraw_SetDisplayMode(LPDIRECTDRAW drawHandle, DWORD width, DWORD height,
                                   DWORD bitsPerPixel) {
    Trace("IDirectDraw_SetDisplayMode %u %u %u", width, height, bitsPerPixel);
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return DDERR_INVALIDOBJECT;
    if (!(directDraw->level & DDSCL_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
    if (Fails(Step::SetDisplayMode) || !Accepts(width, height, bitsPerPixel)) return DDERR_UNSUPPORTED;
    directDraw->width = width;
    directDraw->height = height;
    directDraw->bits = bitsPerPixel;
    return DD_OK;
}

HRESULT IDirectDraw_CreateSurface(LPDIRECTDRAW drawHandle, DDSURFACEDESC* description,
                                  LPDIRECTDRAWSURFACE* surface, void* outer) {
    Trace("IDirectDraw_CreateSurface");
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return DDERR_INVALIDOBJECT;
    if (!description || !surface || outer || description->dwSize != DescriptionSize) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!(description->dwFlags & DDSD_CAPS) || !(description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE)) {
        return DDERR_INVALIDPARAMS;  // only the primary surface is offered
    }
    if (gPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    if (Fails(Step::CreateSurface)) return DDERR_GENERIC;
    if (!directDraw->width) return DDERR_UNSUPPORTED;  // the desktop is not palettised here
    auto made = std::make_unique<IDirectDrawSurface>();
    made->owner = directDraw;
    made->width = directDraw->width;
    made->height = directDraw->height;
    made->pitch = static_cast<int32_t>(directDraw->width) + PitchPadding;
    made->memory.assign(size_t(made->pitch) * made->height, Filler);
    gPrimary = made.get();
    *surface = gSurfaces.Add(std::move(made));
    return DD_OK;
}

HRESULT IDirectDraw_CreatePalette(LPDIRECTDRAW drawHandle, DWORD flags, const PALETTEENTRY* entries,
                                  LPDIRECTDRAWPALETTE* palette, void* outer) {
    Trace("IDirectDraw_CreatePalette 0x%X", flags);
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return DDERR_INVALIDOBJECT;
    if (!palette || outer || !entries || !(flags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (Fails(Step::CreatePalette)) return DDERR_GENERIC;
    auto made = std::make_unique<IDirectDrawPalette>();
    made->owner = directDraw;
    std::memcpy(made->entries, entries, sizeof made->entries);
    *palette = gPalettes.Add(std::move(made));
    return DD_OK;
}

HRESULT IDirectDraw_WaitForVerticalBlank(LPDIRECTDRAW drawHandle, DWORD flags, HANDLE event) {
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return DDERR_INVALIDOBJECT;
    if (event || !(flags == DDWAITVB_BLOCKBEGIN || flags == DdwaitvbBlockEnd)) return DDERR_INVALIDPARAMS;
    uint64_t when = NextVerticalBlank(NowMicros());
    // The blank lasts about a twentieth of the refresh.
    if (flags == DdwaitvbBlockEnd) when += VerticalBlankPeriodMicros(1) / 20;
    AdvanceTo(when);
    return DD_OK;
}

uint32_t IDirectDraw_Release(LPDIRECTDRAW drawHandle) {
    Trace("IDirectDraw_Release");
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return 0;
    if (--directDraw->references) return directDraw->references;
    // The object takes what it made with it.
    gSurfaces.FreeIf([&](IDirectDrawSurface& s) {
        if (s.owner != directDraw) return false;
        DropPaletteReference(s.palette);
        if (gPrimary == &s) gPrimary = nullptr;
        return true;
    });
    gSurfaces.ForEach([&](IDirectDrawSurface*, IDirectDrawSurface& s) {
        if (s.palette && s.palette->owner == directDraw) s.palette = nullptr;
    });
    gPalettes.FreeIf([&](const IDirectDrawPalette& p) { return p.owner == directDraw; });
    gDraws.Free(drawHandle);
    return 0;
}

HRESULT IDirectDrawSurface_Blt(LPDIRECTDRAWSURFACE surfaceHandle, RECT* destination,
                               LPDIRECTDRAWSURFACE source, RECT* sourceRect, DWORD flags,
                               DDBLTFX* effects) {
    Trace("IDirectDrawSurface_Blt 0x%X fill %u", flags, effects ? effects->dwFillColor : 0);
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return DDERR_INVALIDOBJECT;
    if (source || sourceRect || !(flags & DDBLT_COLORFILL) || !effects || effects->dwSize != BltFxSize) {
        return DDERR_INVALIDPARAMS;  // colour fills only
    }
    if (surface->lost) return DDERR_SURFACELOST;
    if (surface->locked) return DDERR_SURFACEBUSY;
    RECT area{0, 0, int32_t(surface->width), int32_t(surface->height)};
    if (destination) {
        area = *destination;
        if (area.left < 0 || area.top < 0 || area.right > int32_t(surface->width) ||
            area.bottom > int32_t(surface->height) || area.left > area.right || area.top > area.bottom) {
            return DDERR_INVALIDPARAMS;
        }
    }
    for (int32_t y = area.top; y < area.bottom; ++y) {
        std::memset(surface->memory.data() + size_t(y) * surface->pitch + area.left,
                    uint8_t(effects->dwFillColor), size_t(area.right - area.left));
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface_Lock(LPDIRECTDRAWSURFACE surfaceHandle, RECT* area, DDSURFACEDESC* description,
                                DWORD flags, HANDLE event) {
    (void)flags;
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return DDERR_INVALIDOBJECT;
    if (area || event || !description || description->dwSize != DescriptionSize) return DDERR_INVALIDPARAMS;
    if (Fails(Step::SurfaceLock)) return DDERR_SURFACELOST;
    if (surface->lost) return DDERR_SURFACELOST;
    if (surface->locked) return DDERR_SURFACEBUSY;
    surface->locked = true;
    constexpr DWORD DdsdHeight = 0x2, DdsdWidth = 0x4, DdsdPitch = 0x8, DdsdLpSurface = 0x800;
    description->dwFlags = DDSD_CAPS | DdsdHeight | DdsdWidth | DdsdPitch | DdsdLpSurface;
    description->dwWidth = surface->width;
    description->dwHeight = surface->height;
    description->lPitch = surface->pitch;
    description->lpSurface = surface->memory.data();
    description->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return DD_OK;
}

HRESULT IDirectDrawSurface_Unlock(LPDIRECTDRAWSURFACE surfaceHandle, void* lockedAddress) {
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return DDERR_INVALIDOBJECT;
    if (!surface->locked) return DDERR_NOTLOCKED;
    if (lockedAddress && lockedAddress != surface->memory.data()) return DDERR_INVALIDPARAMS;
    surface->locked = false;
    if (surface == gPrimary) {
        const DisplayView view = CurrentDisplay();
        CaptureUnlockedFrame(surface->memory.data(), surface->pitch, surface->width, surface->height,
                             view.palette);
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface_Restore(LPDIRECTDRAWSURFACE surfaceHandle) {
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return DDERR_INVALIDOBJECT;
    if (Fails(Step::SurfaceRestore)) return DDERR_GENERIC;
    if (surface->lost) {
        surface->lost = false;
        std::fill(surface->memory.begin(), surface->memory.end(), Filler);
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface_SetPalette(LPDIRECTDRAWSURFACE surfaceHandle, LPDIRECTDRAWPALETTE paletteHandle) {
    Trace("IDirectDrawSurface_SetPalette");
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return DDERR_INVALIDOBJECT;
    IDirectDrawPalette* palette = gPalettes.Find(paletteHandle);
    if (paletteHandle && !palette) return DDERR_INVALIDOBJECT;
    if (Fails(Step::SetPalette)) return DDERR_GENERIC;
    if (surface->palette == palette) return DD_OK;
    if (palette) ++palette->references;
    DropPaletteReference(surface->palette);
    surface->palette = palette;
    return DD_OK;
}

uint32_t IDirectDrawSurface_Release(LPDIRECTDRAWSURFACE surfaceHandle) {
    Trace("IDirectDrawSurface_Release");
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return 0;
    if (--surface->references) return surface->references;
    ReleaseSurface(surface);  // frees it: nothing after this reads it
    return 0;
}

HRESULT IDirectDrawPalette_SetEntries(LPDIRECTDRAWPALETTE paletteHandle, DWORD flags, DWORD first,
                                      DWORD count, const PALETTEENTRY* entries) {
    IDirectDrawPalette* palette = gPalettes.Find(paletteHandle);
    if (!palette) return DDERR_INVALIDOBJECT;
    if (flags || !entries || first > 256 || count > 256 - first) return DDERR_INVALIDPARAMS;
    Trace("IDirectDrawPalette_SetEntries %u %u", first, count);
    std::memcpy(palette->entries + first, entries, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

}  // namespace plat
