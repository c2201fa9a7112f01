// DirectDraw on the page: an 8-bit primary surface in memory, shown on a
// canvas of the mode's own size through its 2D context, the palette's bytes
// taken as they are.
//
// Where the picture reaches the screen: WaitForVerticalBlank takes the
// surface as it is at that moment (the frame written after the previous
// wait) through the palette as it is now, and returns in the browser's next
// animation frame, where that picture is put on the canvas; the browser
// shows it at its next refresh. So the program's copy after the wait is
// shown one refresh later, like a display scanning out memory. A colour
// fill is put on the canvas at once: at the exit it is the last thing the
// program draws.
#include <emscripten.h>

#include <cstring>

#include "platform/web/backend.h"
#include "platform/web/win_rules.h"

struct plat::IDirectDraw {
    bool exclusive = false;
    uint32_t width = 0, height = 0, bits = 0;  // the mode set, 0 before
};

struct plat::IDirectDrawSurface {
    uint32_t width = 0, height = 0;
    bool locked = false;
    IDirectDrawPalette* palette = nullptr;
};

struct plat::IDirectDrawPalette {
    PALETTEENTRY entries[256] = {};
};

namespace webhost {

namespace {

using namespace plat;

constexpr DWORD DDWAITVB_BLOCKEND = 0x04;
constexpr DWORD SurfaceDescriptionSize = 108;
constexpr DWORD BltEffectsSize = 100;
constexpr uint32_t MaxWidth = 640;
constexpr uint32_t MaxHeight = 480;
constexpr size_t MaxPalettes = 4;

// The modes a display of the original's days took for this program.
constexpr ModeRequest OfferedModes[] = {
    {320, 240, 8},
    {640, 480, 8},
};

// Every object and buffer is made before the first frame: one of each.
IDirectDraw DirectDrawRecord;
IDirectDrawSurface SurfaceRecord;
IDirectDrawPalette PaletteRecords[MaxPalettes];
IDirectDraw* LiveDirectDraw[1] = {};
IDirectDrawSurface* LiveSurface[1] = {};
IDirectDrawPalette* LivePalettes[MaxPalettes] = {};
uint8_t Pixels[MaxWidth * MaxHeight];
uint8_t Picture[MaxWidth * MaxHeight * 4];  // RGBA, what the canvas shows next
bool PicturePending = false;

bool SameMode(const ModeRequest& a, uint32_t width, uint32_t height, uint32_t bits) {
    return a.width == width && a.height == height && a.bits == bits;
}

bool ModeOffered(uint32_t width, uint32_t height, uint32_t bits) {
    for (uint32_t i = 0; i < Options.refusedCount; ++i) {
        if (SameMode(Options.refused[i], width, height, bits)) return false;
    }
    for (const ModeRequest& mode : OfferedModes) {
        if (SameMode(mode, width, height, bits)) return true;
    }
    return false;
}

IDirectDraw* TheDirectDraw() { return LiveDirectDraw[0]; }
IDirectDrawSurface* ThePrimary() { return LiveSurface[0]; }

// The surface through its palette into the picture (black without one).
void TakePicture() {
    IDirectDrawSurface* surface = ThePrimary();
    if (surface == nullptr) return;
    static const PALETTEENTRY Black[256] = {};
    const PALETTEENTRY* palette = surface->palette != nullptr ? surface->palette->entries : Black;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t rgba[4] = {palette[i].peRed, palette[i].peGreen, palette[i].peBlue, 0xFF};
        std::memcpy(&colours[i], rgba, 4);
    }
    const size_t count = size_t{surface->width} * surface->height;
    uint32_t* out = reinterpret_cast<uint32_t*>(Picture);
    for (size_t i = 0; i < count; ++i) out[i] = colours[Pixels[i]];
    PicturePending = true;
}

}  // namespace

}  // namespace webhost

EM_JS(void, WebSetCanvasSize, (int width, int height), {
    var canvas = Module["canvas"];
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
    Module["vexmoorImage"] = null;
    if (Module["onDisplayMode"]) Module["onDisplayMode"](width, height);
});

EM_JS(void, WebPutPicture, (const uint8_t* rgba, int width, int height), {
    var canvas = Module["canvas"];
    if (!canvas) return;
    if (!Module["vexmoorContext"]) Module["vexmoorContext"] = canvas.getContext("2d", {alpha: false});
    var image = Module["vexmoorImage"];
    if (!image || image.width != width || image.height != height) {
        image = Module["vexmoorImage"] = Module["vexmoorContext"].createImageData(width, height);
    }
    image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    Module["vexmoorContext"].putImageData(image, 0, 0);
    if (Module["onFramePresented"]) Module["onFramePresented"]();
});

namespace webhost {

void DrawPendingPicture() {
    IDirectDrawSurface* surface = ThePrimary();
    if (!PicturePending || surface == nullptr) return;
    PicturePending = false;
    WebPutPicture(Picture, static_cast<int>(surface->width), static_cast<int>(surface->height));
}

}  // namespace webhost

namespace plat {

using namespace webhost;

HRESULT DirectDrawCreate(const GUID* driver, LPDIRECTDRAW* directDraw, void* outer) {
    if (directDraw == nullptr) return DderrInvalidParams;
    *directDraw = nullptr;
    if (outer != nullptr) return ClassENoAggregation;
    if (driver != nullptr) return DderrInvalidParams;  // the default display only
    if (TheDirectDraw() != nullptr) return DDERR_GENERIC;  // one program, one display
    DirectDrawRecord = IDirectDraw{};
    LiveDirectDraw[0] = &DirectDrawRecord;
    *directDraw = &DirectDrawRecord;
    return DD_OK;
}

HRESULT IDirectDraw_SetCooperativeLevel(LPDIRECTDRAW directDraw, HWND window, DWORD flags) {
    if (!Known(LiveDirectDraw, directDraw) || !Live(window)) return DderrInvalidParams;
    bool fullscreen = (flags & DDSCL_FULLSCREEN) != 0;
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    if (fullscreen != exclusive) return DderrInvalidParams;  // only together
    directDraw->exclusive = exclusive;
    return DD_OK;
}

HRESULT IDirectDraw_SetDisplayMode(LPDIRECTDRAW directDraw, DWORD width, DWORD height,
                                   DWORD bitsPerPixel) {
    if (!Known(LiveDirectDraw, directDraw)) return DderrInvalidParams;
    if (!directDraw->exclusive) return DderrNoExclusiveMode;
    if (!ModeOffered(width, height, bitsPerPixel)) return DDERR_UNSUPPORTED;
    directDraw->width = width;
    directDraw->height = height;
    directDraw->bits = bitsPerPixel;
    WebSetCanvasSize(static_cast<int>(width), static_cast<int>(height));
    // A surface made for the earlier mode takes the new size, cleared.
    if (ThePrimary() != nullptr) {
        ThePrimary()->width = width;
        ThePrimary()->height = height;
        std::memset(Pixels, 0, sizeof(Pixels));
    }
    return DD_OK;
}

HRESULT IDirectDraw_CreateSurface(LPDIRECTDRAW directDraw, DDSURFACEDESC* description,
                                  LPDIRECTDRAWSURFACE* surface, void* outer) {
    if (surface == nullptr) return DderrInvalidParams;
    *surface = nullptr;
    if (outer != nullptr) return ClassENoAggregation;
    if (!Known(LiveDirectDraw, directDraw) || description == nullptr ||
        description->dwSize != SurfaceDescriptionSize) {
        return DderrInvalidParams;
    }
    // Only the primary surface is offered: no back buffers, no off-screen surfaces.
    if ((description->dwFlags & DDSD_CAPS) == 0 ||
        (description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) == 0) {
        return DderrInvalidParams;
    }
    if (directDraw->width == 0) return DderrNoExclusiveMode;
    if (ThePrimary() != nullptr) return DDERR_GENERIC;  // one primary at a time
    SurfaceRecord = IDirectDrawSurface{};
    SurfaceRecord.width = directDraw->width;
    SurfaceRecord.height = directDraw->height;
    std::memset(Pixels, 0, sizeof(Pixels));
    LiveSurface[0] = &SurfaceRecord;
    *surface = &SurfaceRecord;
    return DD_OK;
}

HRESULT IDirectDraw_CreatePalette(LPDIRECTDRAW directDraw, DWORD flags,
                                  const PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* palette,
                                  void* outer) {
    if (palette == nullptr) return DderrInvalidParams;
    *palette = nullptr;
    if (outer != nullptr) return ClassENoAggregation;
    if (!Known(LiveDirectDraw, directDraw) || entries == nullptr || (flags & DDPCAPS_8BIT) == 0) {
        return DderrInvalidParams;
    }
    for (size_t i = 0; i < MaxPalettes; ++i) {
        if (LivePalettes[i] != nullptr) continue;
        std::memcpy(PaletteRecords[i].entries, entries, sizeof(PaletteRecords[i].entries));
        LivePalettes[i] = &PaletteRecords[i];
        *palette = &PaletteRecords[i];
        return DD_OK;
    }
    return DDERR_GENERIC;
}

HRESULT IDirectDraw_WaitForVerticalBlank(LPDIRECTDRAW directDraw, DWORD flags, HANDLE event) {
    if (!Known(LiveDirectDraw, directDraw) || event != nullptr) return DderrInvalidParams;
    if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) {
        return DDERR_UNSUPPORTED;  // no vertical-blank events here
    }
    TakePicture();
    GiveBrowserTurn(true);
    return DD_OK;
}

uint32_t IDirectDraw_Release(LPDIRECTDRAW directDraw) {
    if (!Known(LiveDirectDraw, directDraw)) return 0;
    // Palettes made from this object end with it, as DirectDraw's do.
    if (ThePrimary() != nullptr) ThePrimary()->palette = nullptr;
    for (IDirectDrawPalette*& palette : LivePalettes) palette = nullptr;
    LiveDirectDraw[0] = nullptr;
    return 0;
}

HRESULT IDirectDrawSurface_Blt(LPDIRECTDRAWSURFACE surface, RECT* destination,
                               LPDIRECTDRAWSURFACE source, RECT* sourceRect, DWORD flags,
                               DDBLTFX* effects) {
    if (!Known(LiveSurface, surface)) return DderrInvalidParams;
    // Colour fills only: the program copies pictures through Lock.
    if (flags != DDBLT_COLORFILL || source != nullptr || sourceRect != nullptr ||
        effects == nullptr || effects->dwSize != BltEffectsSize) {
        return DderrInvalidParams;
    }
    if (surface->locked) return DderrSurfaceBusy;
    RECT area{0, 0, static_cast<int32_t>(surface->width), static_cast<int32_t>(surface->height)};
    if (destination != nullptr) {
        area = *destination;
        if (area.left < 0 || area.top < 0 || area.right > static_cast<int32_t>(surface->width) ||
            area.bottom > static_cast<int32_t>(surface->height) || area.left > area.right ||
            area.top > area.bottom) {
            return DderrInvalidParams;
        }
    }
    uint8_t colour = static_cast<uint8_t>(effects->dwFillColor);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        std::memset(Pixels + size_t(y) * surface->width + area.left, colour,
                    size_t(area.right - area.left));
    }
    TakePicture();
    DrawPendingPicture();
    return DD_OK;
}

HRESULT IDirectDrawSurface_Lock(LPDIRECTDRAWSURFACE surface, RECT* area,
                                DDSURFACEDESC* description, DWORD, HANDLE event) {
    if (!Known(LiveSurface, surface) || description == nullptr ||
        description->dwSize != SurfaceDescriptionSize || event != nullptr) {
        return DderrInvalidParams;
    }
    if (surface->locked) return DderrSurfaceBusy;
    size_t offset = 0;
    if (area != nullptr) {
        if (area->left < 0 || area->top < 0 || area->right > static_cast<int32_t>(surface->width) ||
            area->bottom > static_cast<int32_t>(surface->height) || area->left >= area->right ||
            area->top >= area->bottom) {
            return DderrInvalidParams;
        }
        offset = size_t(area->top) * surface->width + size_t(area->left);
    }
    surface->locked = true;
    description->dwHeight = surface->height;
    description->dwWidth = surface->width;
    description->lPitch = static_cast<int32_t>(surface->width);
    description->lpSurface = Pixels + offset;
    return DD_OK;
}

HRESULT IDirectDrawSurface_Unlock(LPDIRECTDRAWSURFACE surface, void*) {
    if (!Known(LiveSurface, surface)) return DderrInvalidParams;
    if (!surface->locked) return DderrNotLocked;
    surface->locked = false;  // shown at the next vertical blank
    return DD_OK;
}

HRESULT IDirectDrawSurface_Restore(LPDIRECTDRAWSURFACE surface) {
    // Memory surfaces are never taken away.
    return Known(LiveSurface, surface) ? DD_OK : DderrInvalidParams;
}

HRESULT IDirectDrawSurface_SetPalette(LPDIRECTDRAWSURFACE surface, LPDIRECTDRAWPALETTE palette) {
    if (!Known(LiveSurface, surface)) return DderrInvalidParams;
    if (palette != nullptr && !Known(LivePalettes, palette)) return DderrInvalidParams;
    surface->palette = palette;  // null detaches
    return DD_OK;
}

uint32_t IDirectDrawSurface_Release(LPDIRECTDRAWSURFACE surface) {
    if (!Known(LiveSurface, surface)) return 0;
    LiveSurface[0] = nullptr;
    return 0;
}

HRESULT IDirectDrawPalette_SetEntries(LPDIRECTDRAWPALETTE palette, DWORD, DWORD first,
                                      DWORD count, const PALETTEENTRY* entries) {
    if (!Known(LivePalettes, palette) || entries == nullptr || first > 256 || count > 256 - first) {
        return DderrInvalidParams;
    }
    std::memcpy(palette->entries + first, entries, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

// Frames are not counted here: the browser's animation frames pace them.
void NoteFramePresented() {}

}  // namespace plat
