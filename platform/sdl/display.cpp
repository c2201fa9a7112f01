// DirectDraw on SDL: an 8-bit primary surface in memory, shown through its
// palette in a texture, scaled by whole numbers into the window.
//
// Where the picture reaches the screen: WaitForVerticalBlank presents the
// surface as it is at that moment (the frame written after the previous
// wait) through the palette as it is now, and returns once the display has
// taken it at its refresh (SDL's vsync). So the program's copy after the
// wait lands in memory and is shown at the next refresh, like a display
// scanning out memory; a palette change is seen from the next presentation
// on. When the driver's vsync does not hold presents back, a refresh-rate
// timer stands in for it (RefreshPacer), so the program still paces at the
// display's rate. A colour fill is shown at once: at start and at the exit
// it is the last thing the program draws.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/emulation/colour_fill.h"
#include "platform/emulation/results.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"

struct plat::IDirectDraw {
    bool exclusive = false;
    uint32_t width = 0, height = 0, bits = 0;  // the mode set, 0 before
    // Palettes made from this object: they end with it, as DirectDraw's do
    // (the program never releases its palette on its own).
    std::vector<IDirectDrawPalette*> palettes;
};

struct plat::IDirectDrawSurface {
    std::vector<uint8_t> pixels;  // width x height palette indices
    uint32_t width = 0, height = 0;
    bool locked = false;
    IDirectDrawPalette* palette = nullptr;
};

struct plat::IDirectDrawPalette {
    PALETTEENTRY entries[256] = {};
};

namespace sdlhost {

namespace {

using emulation::CLASS_E_NOAGGREGATION;
using emulation::DDERR_INVALIDPARAMS;
using emulation::DDERR_NOEXCLUSIVEMODE;
using emulation::DDERR_NOTLOCKED;
using emulation::DDERR_SURFACEBUSY;
constexpr plat::DWORD DDWAITVB_BLOCKEND = 0x04;
constexpr plat::DWORD SurfaceDescriptionSize = 108;
constexpr int DefaultRefreshHz = 60;

// The modes a DirectDraw display of its time took for this program.
constexpr ModeRequest OfferedModes[] = {
    {320, 240, 8},
    {640, 480, 8},
};

plat::IDirectDraw* TheDirectDraw = nullptr;
plat::IDirectDrawSurface* ThePrimary = nullptr;
SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;  // ARGB, the mode's size
RefreshPacer Pacer;
bool ReportedRenderer = false;

bool SameMode(const ModeRequest& a, uint32_t width, uint32_t height, uint32_t bits) {
    return a.width == width && a.height == height && a.bits == bits;
}

bool ModeOffered(uint32_t width, uint32_t height, uint32_t bits) {
    for (const ModeRequest& refused : Options.refused) {
        if (SameMode(refused, width, height, bits)) return false;
    }
    for (const ModeRequest& mode : OfferedModes) {
        if (SameMode(mode, width, height, bits)) return true;
    }
    return false;
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TakeRefreshRate() {
    SDL_DisplayMode mode;
    int hz = DefaultRefreshHz;
    SDL_Window* window = MainSdlWindow();
    int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    Pacer.periodNs = 1000000000LL / hz;
}

bool MakeRenderer() {
    SDL_Window* window = MainSdlWindow();
    if (window == nullptr) return false;
    Renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (Renderer == nullptr) Renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (Renderer == nullptr) {
        std::fprintf(stderr, "vexmoor: no renderer: %s\n", SDL_GetError());
        return false;
    }
    if (!ReportedRenderer && SDL_getenv("VEXMOOR_SDL_VERBOSE") != nullptr) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(Renderer, &info) == 0) {
            std::fprintf(stderr, "vexmoor: renderer %s, vsync %s\n", info.name,
                         (info.flags & SDL_RENDERER_PRESENTVSYNC) ? "asked" : "not offered");
        }
        ReportedRenderer = true;
    }
    TakeRefreshRate();
    return true;
}

void DropTexture() {
    if (Texture != nullptr) SDL_DestroyTexture(Texture);
    Texture = nullptr;
}

void DropRenderer() {
    DropTexture();
    if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
    Renderer = nullptr;
}

// The surface through its palette into the window, black around it.
void Present() {
    if (Renderer == nullptr) return;
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    plat::IDirectDrawSurface* surface = ThePrimary;
    if (Texture != nullptr && surface != nullptr && !surface->pixels.empty()) {
        static const plat::PALETTEENTRY Black[256] = {};
        const plat::PALETTEENTRY* palette =
            surface->palette != nullptr ? surface->palette->entries : Black;
        void* texels = nullptr;
        int texturePitch = 0;
        if (SDL_LockTexture(Texture, nullptr, &texels, &texturePitch) == 0) {
            ExpandIndexed(surface->pixels.data(), static_cast<int>(surface->width),
                          static_cast<int>(surface->height), static_cast<int>(surface->width),
                          palette, static_cast<uint32_t*>(texels), texturePitch / 4);
            SDL_UnlockTexture(Texture);
        }
        int outWidth = 0, outHeight = 0;
        SDL_GetRendererOutputSize(Renderer, &outWidth, &outHeight);
        SDL_Rect place = FitWholeScale(static_cast<int>(surface->width),
                                       static_cast<int>(surface->height), outWidth, outHeight);
        SDL_RenderCopy(Renderer, Texture, nullptr, &place);
    }
    SDL_RenderPresent(Renderer);
}

}  // namespace

void RedrawScreen() { Present(); }

void ForgetWindow() { DropRenderer(); }

}  // namespace sdlhost

namespace plat {

using sdlhost::ThePrimary;
using sdlhost::TheDirectDraw;

HRESULT DirectDrawCreate(const GUID* driver, LPDIRECTDRAW* directDraw, void* outer) {
    if (directDraw == nullptr) return sdlhost::DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer != nullptr) return sdlhost::CLASS_E_NOAGGREGATION;
    if (driver != nullptr) return sdlhost::DDERR_INVALIDPARAMS;  // the default display only
    if (TheDirectDraw != nullptr) return DDERR_GENERIC;          // one program, one display
    if (!sdlhost::StartSubsystem(SDL_INIT_VIDEO)) return DDERR_GENERIC;
    TheDirectDraw = new IDirectDraw{};
    *directDraw = TheDirectDraw;
    return DD_OK;
}

HRESULT IDirectDraw_SetCooperativeLevel(LPDIRECTDRAW directDraw, HWND window, DWORD flags) {
    if (directDraw == nullptr || directDraw != TheDirectDraw) return sdlhost::DDERR_INVALIDPARAMS;
    if (sdlhost::WindowOf(window) == nullptr) return sdlhost::DDERR_INVALIDPARAMS;
    bool fullscreen = (flags & DDSCL_FULLSCREEN) != 0;
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    if (fullscreen != exclusive) return sdlhost::DDERR_INVALIDPARAMS;  // only together
    if (sdlhost::Renderer == nullptr && !sdlhost::MakeRenderer()) return DDERR_GENERIC;
    directDraw->exclusive = exclusive;
    return DD_OK;
}

HRESULT IDirectDraw_SetDisplayMode(LPDIRECTDRAW directDraw, DWORD width, DWORD height,
                                   DWORD bitsPerPixel) {
    if (directDraw == nullptr || directDraw != TheDirectDraw) return sdlhost::DDERR_INVALIDPARAMS;
    if (!directDraw->exclusive) return sdlhost::DDERR_NOEXCLUSIVEMODE;
    if (!sdlhost::ModeOffered(width, height, bitsPerPixel)) return DDERR_UNSUPPORTED;
    sdlhost::DropTexture();
    sdlhost::Texture = SDL_CreateTexture(sdlhost::Renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, static_cast<int>(width),
                                         static_cast<int>(height));
    if (sdlhost::Texture == nullptr) return DDERR_GENERIC;
    SDL_SetTextureScaleMode(sdlhost::Texture, SDL_ScaleModeNearest);  // whole pixels, no blur
    directDraw->width = width;
    directDraw->height = height;
    directDraw->bits = bitsPerPixel;
    // A surface made for the earlier mode takes the new size, cleared.
    if (ThePrimary != nullptr) {
        ThePrimary->width = width;
        ThePrimary->height = height;
        ThePrimary->pixels.assign(size_t{width} * height, 0);
    }
    return DD_OK;
}

HRESULT IDirectDraw_CreateSurface(LPDIRECTDRAW directDraw, DDSURFACEDESC* description,
                                  LPDIRECTDRAWSURFACE* surface, void* outer) {
    if (surface == nullptr) return sdlhost::DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (outer != nullptr) return sdlhost::CLASS_E_NOAGGREGATION;
    if (directDraw == nullptr || directDraw != TheDirectDraw || description == nullptr ||
        description->dwSize != sdlhost::SurfaceDescriptionSize) {
        return sdlhost::DDERR_INVALIDPARAMS;
    }
    // Only the primary surface is offered: no back buffers, no off-screen surfaces.
    if ((description->dwFlags & DDSD_CAPS) == 0 ||
        (description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) == 0) {
        return sdlhost::DDERR_INVALIDPARAMS;
    }
    if (directDraw->width == 0) return sdlhost::DDERR_NOEXCLUSIVEMODE;
    if (ThePrimary != nullptr) return DDERR_GENERIC;  // one primary at a time
    ThePrimary = new IDirectDrawSurface{};
    ThePrimary->width = directDraw->width;
    ThePrimary->height = directDraw->height;
    ThePrimary->pixels.assign(size_t{directDraw->width} * directDraw->height, 0);
    *surface = ThePrimary;
    return DD_OK;
}

HRESULT IDirectDraw_CreatePalette(LPDIRECTDRAW directDraw, DWORD flags,
                                  const PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* palette,
                                  void* outer) {
    if (palette == nullptr) return sdlhost::DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (outer != nullptr) return sdlhost::CLASS_E_NOAGGREGATION;
    if (directDraw == nullptr || directDraw != TheDirectDraw || entries == nullptr ||
        (flags & DDPCAPS_8BIT) == 0) {
        return sdlhost::DDERR_INVALIDPARAMS;
    }
    IDirectDrawPalette* made = new IDirectDrawPalette{};
    std::memcpy(made->entries, entries, sizeof(made->entries));
    directDraw->palettes.push_back(made);
    *palette = made;
    return DD_OK;
}

HRESULT IDirectDraw_WaitForVerticalBlank(LPDIRECTDRAW directDraw, DWORD flags, HANDLE event) {
    if (directDraw == nullptr || directDraw != TheDirectDraw || event != nullptr) {
        return sdlhost::DDERR_INVALIDPARAMS;
    }
    if (flags != DDWAITVB_BLOCKBEGIN && flags != sdlhost::DDWAITVB_BLOCKEND) {
        return DDERR_UNSUPPORTED;  // no vertical-blank events here
    }
    sdlhost::Present();
    int64_t now = sdlhost::NowNs();
    int64_t wake = sdlhost::Pacer.AfterPresent(now);
    if (wake > now) std::this_thread::sleep_for(std::chrono::nanoseconds(wake - now));
    return DD_OK;
}

uint32_t IDirectDraw_Release(LPDIRECTDRAW directDraw) {
    if (directDraw == nullptr || directDraw != TheDirectDraw) return 0;
    // Windows gives the desktop its mode back here; this backend never took it.
    sdlhost::DropRenderer();
    if (ThePrimary != nullptr) ThePrimary->palette = nullptr;
    for (IDirectDrawPalette* palette : TheDirectDraw->palettes) delete palette;
    delete TheDirectDraw;
    TheDirectDraw = nullptr;
    return 0;
}

HRESULT IDirectDrawSurface_Blt(LPDIRECTDRAWSURFACE surface, RECT* destination,
                               LPDIRECTDRAWSURFACE source, RECT* sourceRect, DWORD flags,
                               DDBLTFX* effects) {
    if (surface == nullptr || surface != ThePrimary) return sdlhost::DDERR_INVALIDPARAMS;
    const HRESULT filled = emulation::ColourFill(surface->pixels.data(), surface->width, surface->height, surface->locked,
                                                 destination, source, sourceRect, flags, effects);
    if (filled != DD_OK) return filled;
    sdlhost::Present();
    return DD_OK;
}

HRESULT IDirectDrawSurface_Lock(LPDIRECTDRAWSURFACE surface, RECT* area,
                                DDSURFACEDESC* description, DWORD, HANDLE event) {
    if (surface == nullptr || surface != ThePrimary || description == nullptr ||
        description->dwSize != sdlhost::SurfaceDescriptionSize || event != nullptr) {
        return sdlhost::DDERR_INVALIDPARAMS;
    }
    if (surface->locked) return sdlhost::DDERR_SURFACEBUSY;
    size_t offset = 0;
    if (area != nullptr) {
        if (area->left < 0 || area->top < 0 || area->right > static_cast<int32_t>(surface->width) ||
            area->bottom > static_cast<int32_t>(surface->height) || area->left >= area->right ||
            area->top >= area->bottom) {
            return sdlhost::DDERR_INVALIDPARAMS;
        }
        offset = size_t(area->top) * surface->width + size_t(area->left);
    }
    surface->locked = true;
    description->dwHeight = surface->height;
    description->dwWidth = surface->width;
    description->lPitch = static_cast<int32_t>(surface->width);
    description->lpSurface = surface->pixels.data() + offset;
    return DD_OK;
}

HRESULT IDirectDrawSurface_Unlock(LPDIRECTDRAWSURFACE surface, void*) {
    if (surface == nullptr || surface != ThePrimary) return sdlhost::DDERR_INVALIDPARAMS;
    if (!surface->locked) return sdlhost::DDERR_NOTLOCKED;
    surface->locked = false;  // shown at the next vertical blank
    return DD_OK;
}

HRESULT IDirectDrawSurface_Restore(LPDIRECTDRAWSURFACE surface) {
    // Memory surfaces are never taken away.
    return surface != nullptr && surface == ThePrimary ? DD_OK : sdlhost::DDERR_INVALIDPARAMS;
}

HRESULT IDirectDrawSurface_SetPalette(LPDIRECTDRAWSURFACE surface, LPDIRECTDRAWPALETTE palette) {
    if (surface == nullptr || surface != ThePrimary) return sdlhost::DDERR_INVALIDPARAMS;
    surface->palette = palette;  // null detaches
    return DD_OK;
}

uint32_t IDirectDrawSurface_Release(LPDIRECTDRAWSURFACE surface) {
    if (surface == nullptr || surface != ThePrimary) return 0;
    delete ThePrimary;
    ThePrimary = nullptr;
    return 0;
}

HRESULT IDirectDrawPalette_SetEntries(LPDIRECTDRAWPALETTE palette, DWORD, DWORD first,
                                      DWORD count, const PALETTEENTRY* entries) {
    if (palette == nullptr || entries == nullptr || first > 256 || count > 256 - first) {
        return sdlhost::DDERR_INVALIDPARAMS;
    }
    std::memcpy(palette->entries + first, entries, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

// Frames are not counted here: the display paces them.
void NoteFramePresented() {}

}  // namespace plat
