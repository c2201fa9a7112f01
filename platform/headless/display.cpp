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
#include <cstring>
#include <memory>
#include <vector>

#include "platform/headless/backend.h"

namespace plat {

struct IDirectDraw {
    uint32_t references = 1;
    HWND window = nullptr;
    DWORD level = 0;
    DWORD width = 0, height = 0, bits = 0;  // 0: the desktop's mode, never changed
    bool released = false;
};

struct IDirectDrawPalette {
    IDirectDraw* owner = nullptr;
    uint32_t references = 1;
    PALETTEENTRY entries[256]{};
    bool released = false;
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
    bool released = false;
};

}  // namespace plat

namespace headless {
namespace {

using namespace plat;

constexpr HRESULT DderrInvalidParams = E_INVALIDARG;
constexpr HRESULT DderrInvalidObject = static_cast<HRESULT>(0x88760082);
constexpr HRESULT DderrNoExclusiveMode = static_cast<HRESULT>(0x887600E1);
constexpr HRESULT DderrSurfaceBusy = static_cast<HRESULT>(0x887601AE);
constexpr HRESULT DderrNotLocked = static_cast<HRESULT>(0x88760248);
constexpr HRESULT DderrPrimaryExists = static_cast<HRESULT>(0x88760234);
constexpr DWORD DdwaitvbBlockEnd = 0x04;
constexpr int32_t PitchPadding = 64;
constexpr uint8_t Filler = 0xA5;
constexpr DWORD DescriptionSize = 108;
constexpr DWORD BltFxSize = 100;

std::vector<std::unique_ptr<IDirectDraw>> gDraws;
std::vector<std::unique_ptr<IDirectDrawSurface>> gSurfaces;
std::vector<std::unique_ptr<IDirectDrawPalette>> gPalettes;
IDirectDrawSurface* gPrimary = nullptr;

template <typename T>
bool Known(const std::vector<std::unique_ptr<T>>& list, const T* object) {
    if (!object) return false;
    for (const auto& item : list) {
        if (item.get() == object) return !object->released;
    }
    return false;
}

bool Accepts(DWORD width, DWORD height, DWORD bits) {
    const bool tableMode = bits == 8 && ((width == 320 && height == 240) || (width == 640 && height == 480));
    if (!tableMode) return false;
    for (const Mode& mode : gConfig.refused) {
        if (mode.width == width && mode.height == height && mode.bits == bits) return false;
    }
    return true;
}

void ReleaseSurface(IDirectDrawSurface* surface) {
    surface->released = true;
    if (surface->palette && !surface->palette->released && --surface->palette->references == 0) {
        surface->palette->released = true;
    }
    surface->palette = nullptr;
    if (gPrimary == surface) gPrimary = nullptr;
}

}  // namespace

void LosePrimarySurface() {
    if (gPrimary) gPrimary->lost = true;
}

void ResetDisplay() {
    for (auto& d : gDraws) d->released = true;
    for (auto& s : gSurfaces) s->released = true;
    for (auto& p : gPalettes) p->released = true;
    gPrimary = nullptr;
}

void DisplayCounts(Counts& counts) {
    counts.directDraw = counts.surfaces = counts.palettes = 0;
    for (auto& d : gDraws) counts.directDraw += !d->released;
    for (auto& s : gSurfaces) counts.surfaces += !s->released;
    for (auto& p : gPalettes) counts.palettes += !p->released;
}

DisplayView CurrentDisplay() {
    DisplayView view{};
    for (auto& d : gDraws) {
        if (!d->released && d->width) {
            view.width = d->width;
            view.height = d->height;
            view.bits = d->bits;
        }
    }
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
    if (!directDraw || outer || driver) return DderrInvalidParams;
    *directDraw = nullptr;
    if (Fails(Step::DirectDrawCreate)) return DDERR_GENERIC;
    gDraws.push_back(std::make_unique<IDirectDraw>());
    *directDraw = gDraws.back().get();
    return DD_OK;
}

HRESULT IDirectDraw_SetCooperativeLevel(LPDIRECTDRAW directDraw, HWND window, DWORD flags) {
    Trace("IDirectDraw_SetCooperativeLevel 0x%X", flags);
    if (!Known(gDraws, directDraw)) return DderrInvalidObject;
    if (Fails(Step::SetCooperativeLevel)) return DDERR_GENERIC;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    if (exclusive != ((flags & DDSCL_FULLSCREEN) != 0)) return DderrInvalidParams;
    if (exclusive && !window) return DderrInvalidParams;  // exclusive mode needs a window
    directDraw->window = window;
    directDraw->level = flags;
    return DD_OK;
}

HRESULT IDirectDraw_SetDisplayMode(LPDIRECTDRAW directDraw, DWORD width, DWORD height,
                                   DWORD bitsPerPixel) {
    Trace("IDirectDraw_SetDisplayMode %u %u %u", width, height, bitsPerPixel);
    if (!Known(gDraws, directDraw)) return DderrInvalidObject;
    if (!(directDraw->level & DDSCL_EXCLUSIVE)) return DderrNoExclusiveMode;
    if (Fails(Step::SetDisplayMode) || !Accepts(width, height, bitsPerPixel)) return DDERR_UNSUPPORTED;
    directDraw->width = width;
    directDraw->height = height;
    directDraw->bits = bitsPerPixel;
    return DD_OK;
}

HRESULT IDirectDraw_CreateSurface(LPDIRECTDRAW directDraw, DDSURFACEDESC* description,
                                  LPDIRECTDRAWSURFACE* surface, void* outer) {
    Trace("IDirectDraw_CreateSurface");
    if (!Known(gDraws, directDraw)) return DderrInvalidObject;
    if (!description || !surface || outer || description->dwSize != DescriptionSize) return DderrInvalidParams;
    *surface = nullptr;
    if (!(description->dwFlags & DDSD_CAPS) || !(description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE)) {
        return DderrInvalidParams;  // only the primary surface is offered
    }
    if (gPrimary) return DderrPrimaryExists;
    if (Fails(Step::CreateSurface)) return DDERR_GENERIC;
    if (!directDraw->width) return DDERR_UNSUPPORTED;  // the desktop is not palettised here
    auto made = std::make_unique<IDirectDrawSurface>();
    made->owner = directDraw;
    made->width = directDraw->width;
    made->height = directDraw->height;
    made->pitch = static_cast<int32_t>(directDraw->width) + PitchPadding;
    made->memory.assign(size_t(made->pitch) * made->height, Filler);
    gSurfaces.push_back(std::move(made));
    gPrimary = gSurfaces.back().get();
    *surface = gPrimary;
    return DD_OK;
}

HRESULT IDirectDraw_CreatePalette(LPDIRECTDRAW directDraw, DWORD flags, const PALETTEENTRY* entries,
                                  LPDIRECTDRAWPALETTE* palette, void* outer) {
    Trace("IDirectDraw_CreatePalette 0x%X", flags);
    if (!Known(gDraws, directDraw)) return DderrInvalidObject;
    if (!palette || outer || !entries || !(flags & DDPCAPS_8BIT)) return DderrInvalidParams;
    *palette = nullptr;
    if (Fails(Step::CreatePalette)) return DDERR_GENERIC;
    auto made = std::make_unique<IDirectDrawPalette>();
    made->owner = directDraw;
    std::memcpy(made->entries, entries, sizeof made->entries);
    gPalettes.push_back(std::move(made));
    *palette = gPalettes.back().get();
    return DD_OK;
}

HRESULT IDirectDraw_WaitForVerticalBlank(LPDIRECTDRAW directDraw, DWORD flags, HANDLE event) {
    if (!Known(gDraws, directDraw)) return DderrInvalidObject;
    if (event || !(flags == DDWAITVB_BLOCKBEGIN || flags == DdwaitvbBlockEnd)) return DderrInvalidParams;
    uint64_t when = NextVerticalBlank(NowMicros());
    // The blank lasts about a twentieth of the refresh.
    if (flags == DdwaitvbBlockEnd) when += VerticalBlankPeriodMicros(1) / 20;
    AdvanceTo(when);
    return DD_OK;
}

uint32_t IDirectDraw_Release(LPDIRECTDRAW directDraw) {
    Trace("IDirectDraw_Release");
    if (!Known(gDraws, directDraw)) return 0;
    if (--directDraw->references) return directDraw->references;
    directDraw->released = true;
    for (auto& s : gSurfaces) {
        if (s->owner == directDraw && !s->released) ReleaseSurface(s.get());
    }
    for (auto& p : gPalettes) {
        if (p->owner == directDraw) p->released = true;
    }
    return 0;
}

HRESULT IDirectDrawSurface_Blt(LPDIRECTDRAWSURFACE surface, RECT* destination,
                               LPDIRECTDRAWSURFACE source, RECT* sourceRect, DWORD flags,
                               DDBLTFX* effects) {
    Trace("IDirectDrawSurface_Blt 0x%X fill %u", flags, effects ? effects->dwFillColor : 0);
    if (!Known(gSurfaces, surface)) return DderrInvalidObject;
    if (source || sourceRect || !(flags & DDBLT_COLORFILL) || !effects || effects->dwSize != BltFxSize) {
        return DderrInvalidParams;  // colour fills only
    }
    if (surface->lost) return DDERR_SURFACELOST;
    if (surface->locked) return DderrSurfaceBusy;
    RECT area{0, 0, int32_t(surface->width), int32_t(surface->height)};
    if (destination) {
        area = *destination;
        if (area.left < 0 || area.top < 0 || area.right > int32_t(surface->width) ||
            area.bottom > int32_t(surface->height) || area.left > area.right || area.top > area.bottom) {
            return DderrInvalidParams;
        }
    }
    for (int32_t y = area.top; y < area.bottom; ++y) {
        std::memset(surface->memory.data() + size_t(y) * surface->pitch + area.left,
                    uint8_t(effects->dwFillColor), size_t(area.right - area.left));
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface_Lock(LPDIRECTDRAWSURFACE surface, RECT* area, DDSURFACEDESC* description,
                                DWORD flags, HANDLE event) {
    (void)flags;
    if (!Known(gSurfaces, surface)) return DderrInvalidObject;
    if (area || event || !description || description->dwSize != DescriptionSize) return DderrInvalidParams;
    if (Fails(Step::SurfaceLock)) return DDERR_SURFACELOST;
    if (surface->lost) return DDERR_SURFACELOST;
    if (surface->locked) return DderrSurfaceBusy;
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

HRESULT IDirectDrawSurface_Unlock(LPDIRECTDRAWSURFACE surface, void* lockedAddress) {
    if (!Known(gSurfaces, surface)) return DderrInvalidObject;
    if (!surface->locked) return DderrNotLocked;
    if (lockedAddress && lockedAddress != surface->memory.data()) return DderrInvalidParams;
    surface->locked = false;
    if (surface == gPrimary) {
        const DisplayView view = CurrentDisplay();
        CaptureUnlockedFrame(surface->memory.data(), surface->pitch, surface->width, surface->height,
                             view.palette);
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface_Restore(LPDIRECTDRAWSURFACE surface) {
    if (!Known(gSurfaces, surface)) return DderrInvalidObject;
    if (Fails(Step::SurfaceRestore)) return DDERR_GENERIC;
    if (surface->lost) {
        surface->lost = false;
        std::fill(surface->memory.begin(), surface->memory.end(), Filler);
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface_SetPalette(LPDIRECTDRAWSURFACE surface, LPDIRECTDRAWPALETTE palette) {
    Trace("IDirectDrawSurface_SetPalette");
    if (!Known(gSurfaces, surface)) return DderrInvalidObject;
    if (palette && !Known(gPalettes, palette)) return DderrInvalidObject;
    if (Fails(Step::SetPalette)) return DDERR_GENERIC;
    if (surface->palette == palette) return DD_OK;
    if (palette) ++palette->references;
    if (surface->palette && --surface->palette->references == 0) surface->palette->released = true;
    surface->palette = palette;
    return DD_OK;
}

uint32_t IDirectDrawSurface_Release(LPDIRECTDRAWSURFACE surface) {
    Trace("IDirectDrawSurface_Release");
    if (!Known(gSurfaces, surface)) return 0;
    if (--surface->references) return surface->references;
    ReleaseSurface(surface);
    return 0;
}

HRESULT IDirectDrawPalette_SetEntries(LPDIRECTDRAWPALETTE palette, DWORD flags, DWORD first,
                                      DWORD count, const PALETTEENTRY* entries) {
    if (!Known(gPalettes, palette)) return DderrInvalidObject;
    if (flags || !entries || first > 256 || count > 256 - first) return DderrInvalidParams;
    Trace("IDirectDrawPalette_SetEntries %u %u", first, count);
    std::memcpy(palette->entries + first, entries, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

}  // namespace plat
