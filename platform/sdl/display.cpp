// The shared DirectDraw (platform/emulation/display.h) shown through SDL: each
// unlocked frame goes through the palette it was unlocked with into a
// texture, scaled by whole numbers into the window.
//
// Where the picture reaches the screen: WaitForVerticalBlank presents the
// texture (the frame unlocked after the previous wait, in the colours of its
// Unlock) and returns once the display has taken it at its refresh (SDL's
// vsync). So the program's copy after the wait is shown at the next refresh,
// like a display scanning out memory, and each frame keeps its own palette,
// exactly as the headless capture records it. When the driver's vsync does
// not hold presents back, a refresh-rate timer stands in for it
// (RefreshPacer), so the program still paces at the display's rate. A colour
// fill is shown at once: at start and at the exit it is the last thing the
// program draws.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/emulation/display.h"
#include "platform/sdl/backend.h"

namespace sdlhost {

namespace {

constexpr int DefaultRefreshHz = 60;

SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;  // ARGB, the mode's size
int TextureWidth = 0, TextureHeight = 0;
RefreshPacer Pacer;
bool ReportedRenderer = false;
// What the last present put in the window, read back when asked to keep it
// (the frame recorder, the tests): ARGB over the picture's placement.
bool KeepShown = false;
std::vector<uint32_t> Shown;
SDL_Rect ShownPlace = {0, 0, 0, 0};

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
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

// The frame through the palette it came with, into the texture.
void TakeFrame(const emulation::Picture& picture) {
    void* texels = nullptr;
    int texturePitch = 0;
    if (Texture == nullptr || SDL_LockTexture(Texture, nullptr, &texels, &texturePitch) != 0) return;
    emulation::ExpandPicture(picture, emulation::ChannelShifts{16, 8, 0}, static_cast<uint32_t*>(texels),
                             size_t(texturePitch / 4));
    SDL_UnlockTexture(Texture);
}

// The texture into the window, black around it.
void Present() {
    if (Renderer == nullptr) return;
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    if (Texture != nullptr) {
        int outWidth = 0, outHeight = 0;
        SDL_GetRendererOutputSize(Renderer, &outWidth, &outHeight);
        SDL_Rect place = FitWholeScale(TextureWidth, TextureHeight, outWidth, outHeight);
        SDL_RenderCopy(Renderer, Texture, nullptr, &place);
        if (KeepShown) {
            Shown.resize(size_t(place.w) * size_t(place.h));
            ShownPlace = place;
            if (SDL_RenderReadPixels(Renderer, &place, SDL_PIXELFORMAT_ARGB8888, Shown.data(), place.w * 4) != 0) {
                Shown.clear();
            }
        }
    }
    SDL_RenderPresent(Renderer);
}

}  // namespace

void RedrawScreen() { Present(); }

void ForgetWindow() { DropRenderer(); }

void KeepShownPictures(bool keep) { KeepShown = keep; }

bool ReadShownPicture(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    if (Shown.empty() || width == 0 || height == 0 || ShownPlace.w < int(width) || ShownPlace.h < int(height)) {
        return false;
    }
    const uint32_t stepX = uint32_t(ShownPlace.w) / width, stepY = uint32_t(ShownPlace.h) / height;
    rgb.resize(size_t(width) * height * 3);
    uint8_t* out = rgb.data();
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* row = Shown.data() + size_t(y * stepY + stepY / 2) * size_t(ShownPlace.w);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t texel = row[x * stepX + stepX / 2];
            *out++ = uint8_t(texel >> 16);
            *out++ = uint8_t(texel >> 8);
            *out++ = uint8_t(texel);
        }
    }
    return true;
}

}  // namespace sdlhost

namespace emulation {

using namespace sdlhost;


bool DisplayOpened() { return StartSubsystem(SDL_INIT_VIDEO); }
bool DisplayTaken(plat::HWND) { return Renderer != nullptr || MakeRenderer(); }

bool DisplayModeSet(const DisplayMode& mode) {
    DropTexture();
    if (Renderer == nullptr) return false;
    TextureWidth = static_cast<int>(mode.width);
    TextureHeight = static_cast<int>(mode.height);
    Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, TextureWidth,
                                TextureHeight);
    if (Texture == nullptr) return false;
    SDL_SetTextureScaleMode(Texture, SDL_ScaleModeNearest);  // whole pixels, no blur
    // Black until the first frame: every row of the texture reads one black row.
    static const plat::PALETTEENTRY Black[256] = {};
    static const uint8_t BlackRow[640] = {};
    if (mode.width <= sizeof BlackRow) TakeFrame(Picture{BlackRow, 0, mode.width, mode.height, Black});
    return true;
}

// Windows gives the desktop its mode back here; this backend never took it.
void DisplayClosed() { DropRenderer(); }

void PresentUnlocked(const Picture& picture) { TakeFrame(picture); }

void PresentFilled(const Picture& picture) {
    TakeFrame(picture);
    Present();
}

void PresentPoint(plat::DWORD) {
    Present();
    RecordFrame();
    int64_t now = NowNs();
    int64_t wake = Pacer.AfterPresent(now);
    if (wake > now) std::this_thread::sleep_for(std::chrono::nanoseconds(wake - now));
}

}  // namespace emulation
