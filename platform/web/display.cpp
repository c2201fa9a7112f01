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
#include <memory>

#include "platform/emulation/colour_fill.h"
#include "platform/emulation/handles.h"
#include "platform/emulation/messages.h"
#include "platform/emulation/results.h"
#include "platform/web/backend.h"

struct plat::IDirectDraw {
    bool exclusive = false;
    uint32_t width = 0, height = 0, bits = 0;  // the mode set, 0 before
};

struct plat::IDirectDrawSurface {
    uint32_t width = 0, height = 0;
    bool locked = false;
    LPDIRECTDRAWPALETTE palette = nullptr;  // the handle set, null for none
};

struct plat::IDirectDrawPalette {
    PALETTEENTRY entries[256] = {};
};

namespace webhost {

namespace {

using namespace plat;
using emulation::CLASS_E_NOAGGREGATION;
using emulation::DDERR_INVALIDPARAMS;
using emulation::DDERR_NOEXCLUSIVEMODE;
using emulation::DDERR_NOTLOCKED;
using emulation::DDERR_SURFACEBUSY;

constexpr DWORD DDWAITVB_BLOCKEND = 0x04;
constexpr DWORD SurfaceDescriptionSize = 108;
constexpr uint32_t MaxWidth = 640;
constexpr uint32_t MaxHeight = 480;
constexpr size_t MaxPalettes = 4;

// The modes a DirectDraw display of its time took for this program.
constexpr ModeRequest OfferedModes[] = {
    {320, 240, 8},
    {640, 480, 8},
};

// Every object and buffer is made before the first frame: one display
// object, one primary surface, a few palettes.
emulation::HandleTable<IDirectDraw> Draws;
emulation::HandleTable<IDirectDrawSurface> Surfaces;
emulation::HandleTable<IDirectDrawPalette> Palettes;
IDirectDrawSurface* Primary = nullptr;  // the live surface's object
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

IDirectDrawSurface* ThePrimary() { return Primary; }

// The surface through its palette into the picture (black without one).
void TakePicture() {
    IDirectDrawSurface* surface = ThePrimary();
    if (surface == nullptr) return;
    static const PALETTEENTRY Black[256] = {};
    const IDirectDrawPalette* attached = Palettes.Find(surface->palette);
    const PALETTEENTRY* palette = attached != nullptr ? attached->entries : Black;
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
    if (directDraw == nullptr) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (driver != nullptr) return DDERR_INVALIDPARAMS;  // the default display only
    if (Draws.Count() != 0) return DDERR_GENERIC;  // one program, one display
    *directDraw = Draws.Add(std::make_unique<IDirectDraw>());
    return DD_OK;
}

HRESULT IDirectDraw_SetCooperativeLevel(LPDIRECTDRAW drawHandle, HWND window, DWORD flags) {
    IDirectDraw* directDraw = Draws.Find(drawHandle);
    if (directDraw == nullptr || !emulation::WindowLive(window)) return DDERR_INVALIDPARAMS;
    bool fullscreen = (flags & DDSCL_FULLSCREEN) != 0;
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    if (fullscreen != exclusive) return DDERR_INVALIDPARAMS;  // only together
    directDraw->exclusive = exclusive;
    return DD_OK;
}

HRESULT IDirectDraw_SetDisplayMode(LPDIRECTDRAW drawHandle, DWORD width, DWORD height,
                                   DWORD bitsPerPixel) {
    IDirectDraw* directDraw = Draws.Find(drawHandle);
    if (directDraw == nullptr) return DDERR_INVALIDPARAMS;
    if (!directDraw->exclusive) return DDERR_NOEXCLUSIVEMODE;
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

HRESULT IDirectDraw_CreateSurface(LPDIRECTDRAW drawHandle, DDSURFACEDESC* description,
                                  LPDIRECTDRAWSURFACE* surface, void* outer) {
    IDirectDraw* directDraw = Draws.Find(drawHandle);
    if (surface == nullptr) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (directDraw == nullptr || description == nullptr ||
        description->dwSize != SurfaceDescriptionSize) {
        return DDERR_INVALIDPARAMS;
    }
    // Only the primary surface is offered: no back buffers, no off-screen surfaces.
    if ((description->dwFlags & DDSD_CAPS) == 0 ||
        (description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) == 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (directDraw->width == 0) return DDERR_NOEXCLUSIVEMODE;
    if (ThePrimary() != nullptr) return DDERR_GENERIC;  // one primary at a time
    auto made = std::make_unique<IDirectDrawSurface>();
    made->width = directDraw->width;
    made->height = directDraw->height;
    std::memset(Pixels, 0, sizeof(Pixels));
    Primary = made.get();
    *surface = Surfaces.Add(std::move(made));
    return DD_OK;
}

HRESULT IDirectDraw_CreatePalette(LPDIRECTDRAW drawHandle, DWORD flags,
                                  const PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* palette,
                                  void* outer) {
    IDirectDraw* directDraw = Draws.Find(drawHandle);
    if (palette == nullptr) return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (directDraw == nullptr || entries == nullptr || (flags & DDPCAPS_8BIT) == 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (Palettes.Count() == MaxPalettes) return DDERR_GENERIC;
    auto made = std::make_unique<IDirectDrawPalette>();
    std::memcpy(made->entries, entries, sizeof(made->entries));
    *palette = Palettes.Add(std::move(made));
    return DD_OK;
}

HRESULT IDirectDraw_WaitForVerticalBlank(LPDIRECTDRAW drawHandle, DWORD flags, HANDLE event) {
    IDirectDraw* directDraw = Draws.Find(drawHandle);
    if (directDraw == nullptr || event != nullptr) return DDERR_INVALIDPARAMS;
    if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) {
        return DDERR_UNSUPPORTED;  // no vertical-blank events here
    }
    TakePicture();
    GiveBrowserTurn(true);
    return DD_OK;
}

uint32_t IDirectDraw_Release(LPDIRECTDRAW drawHandle) {
    IDirectDraw* directDraw = Draws.Find(drawHandle);
    if (directDraw == nullptr) return 0;
    // Palettes made from this object end with it, as DirectDraw's do.
    if (ThePrimary() != nullptr) ThePrimary()->palette = nullptr;
    Palettes.Clear();
    Draws.Free(drawHandle);
    return 0;
}

HRESULT IDirectDrawSurface_Blt(LPDIRECTDRAWSURFACE surfaceHandle, RECT* destination,
                               LPDIRECTDRAWSURFACE source, RECT* sourceRect, DWORD flags,
                               DDBLTFX* effects) {
    IDirectDrawSurface* surface = Surfaces.Find(surfaceHandle);
    if (surface == nullptr) return DDERR_INVALIDPARAMS;
    const HRESULT filled = emulation::ColourFill(Pixels, surface->width, surface->height, surface->locked,
                                                 destination, source, sourceRect, flags, effects);
    if (filled != DD_OK) return filled;
    TakePicture();
    DrawPendingPicture();
    return DD_OK;
}

HRESULT IDirectDrawSurface_Lock(LPDIRECTDRAWSURFACE surfaceHandle, RECT* area,
                                DDSURFACEDESC* description, DWORD, HANDLE event) {
    IDirectDrawSurface* surface = Surfaces.Find(surfaceHandle);
    if (surface == nullptr || description == nullptr ||
        description->dwSize != SurfaceDescriptionSize || event != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (surface->locked) return DDERR_SURFACEBUSY;
    size_t offset = 0;
    if (area != nullptr) {
        if (area->left < 0 || area->top < 0 || area->right > static_cast<int32_t>(surface->width) ||
            area->bottom > static_cast<int32_t>(surface->height) || area->left >= area->right ||
            area->top >= area->bottom) {
            return DDERR_INVALIDPARAMS;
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

HRESULT IDirectDrawSurface_Unlock(LPDIRECTDRAWSURFACE surfaceHandle, void*) {
    IDirectDrawSurface* surface = Surfaces.Find(surfaceHandle);
    if (surface == nullptr) return DDERR_INVALIDPARAMS;
    if (!surface->locked) return DDERR_NOTLOCKED;
    surface->locked = false;  // shown at the next vertical blank
    return DD_OK;
}

HRESULT IDirectDrawSurface_Restore(LPDIRECTDRAWSURFACE surfaceHandle) {
    IDirectDrawSurface* surface = Surfaces.Find(surfaceHandle);
    // Memory surfaces are never taken away.
    return surface != nullptr ? DD_OK : DDERR_INVALIDPARAMS;
}

HRESULT IDirectDrawSurface_SetPalette(LPDIRECTDRAWSURFACE surfaceHandle, LPDIRECTDRAWPALETTE palette) {
    IDirectDrawSurface* surface = Surfaces.Find(surfaceHandle);
    if (surface == nullptr) return DDERR_INVALIDPARAMS;
    if (palette != nullptr && Palettes.Find(palette) == nullptr) return DDERR_INVALIDPARAMS;
    surface->palette = palette;  // null detaches
    return DD_OK;
}

uint32_t IDirectDrawSurface_Release(LPDIRECTDRAWSURFACE surfaceHandle) {
    IDirectDrawSurface* surface = Surfaces.Find(surfaceHandle);
    if (surface == nullptr) return 0;
    Surfaces.Free(surfaceHandle);
    Primary = nullptr;
    return 0;
}

HRESULT IDirectDrawPalette_SetEntries(LPDIRECTDRAWPALETTE paletteHandle, DWORD, DWORD first,
                                      DWORD count, const PALETTEENTRY* entries) {
    IDirectDrawPalette* palette = Palettes.Find(paletteHandle);
    if (palette == nullptr || entries == nullptr || first > 256 || count > 256 - first) {
        return DDERR_INVALIDPARAMS;
    }
    std::memcpy(palette->entries + first, entries, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

// Frames are not counted here: the browser's animation frames pace them.
void NoteFramePresented() {}

}  // namespace plat
