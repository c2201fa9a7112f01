// The shared DirectDraw (platform/emulation/display.h) shown through SDL: each
// unlocked frame goes through the palette it was unlocked with into a
// texture, scaled by whole numbers into the window.
//
// When: the emulated display refreshes at its own 60 Hz (emulation's
// BlankWaitEnds), so WaitForVerticalBlank returns at the next of its blanks
// on the monotonic clock, whatever the monitor's rate, and the intro keeps
// real time. The monitor only decides which frames reach it: at each wait
// the texture (the frame unlocked after the previous wait, in the colours of
// its Unlock, exactly as the headless capture records it) is presented when
// the monitor's next refresh comes before the blank is much overdue
// (HostRefresh), with vsync; a monitor slower than 60 Hz shows fewer frames,
// a faster one shows each at least once. A colour fill is shown at once: at
// start and at the exit it is the last thing the program draws.
//
// VEXMOOR_SDL_TEST_REFRESH=HZ (for tests) stands in for the monitor: it
// reports HZ and each present waits for the next of its refreshes, as vsync
// does; 0 reports none and presents never wait (an unthrottled screen).
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/emulation/display.h"
#include "platform/emulation/kernel.h"
#include "platform/sdl/backend.h"

namespace sdlhost {

namespace {

constexpr int DefaultRefreshHz = 60;
constexpr int64_t NanosPerSecond = 1000000000;

SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;  // ARGB, the mode's size
int TextureWidth = 0, TextureHeight = 0;
HostRefresh Host;
int64_t TestRefreshNs = -1;  // VEXMOOR_SDL_TEST_REFRESH's period; 0 none; -1 not asked for
uint32_t BlankWaits = 0;     // WaitForVerticalBlank calls since the mode was set
bool ReportedRenderer = false;
// What the last present put in the window, read back when asked to keep it
// (the frame recorder, the tests): ARGB over the picture's placement.
bool KeepShown = false;
std::vector<uint32_t> Shown;
SDL_Rect ShownPlace = {0, 0, 0, 0};

// The monotonic clock, as the kernel's KernelNowMicros reads it.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepUntilNs(int64_t when) {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(when)));
}

void TakeRefreshRate(bool vsync) {
    if (const char* asked = SDL_getenv("VEXMOOR_SDL_TEST_REFRESH")) {
        const long hz = std::strtol(asked, nullptr, 10);
        TestRefreshNs = hz > 0 ? NanosPerSecond / hz : 0;
        Host.periodNs = TestRefreshNs;
        Host.waits = TestRefreshNs > 0;
        return;
    }
    Host.waits = vsync;
    SDL_DisplayMode mode;
    int hz = DefaultRefreshHz;
    SDL_Window* window = MainSdlWindow();
    int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    Host.periodNs = NanosPerSecond / hz;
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
    SDL_RendererInfo info;
    const bool vsync = SDL_GetRendererInfo(Renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    if (!ReportedRenderer && SDL_getenv("VEXMOOR_SDL_VERBOSE") != nullptr) {
        std::fprintf(stderr, "vexmoor: renderer %s, vsync %s\n", info.name, vsync ? "asked" : "not offered");
        ReportedRenderer = true;
    }
    TakeRefreshRate(vsync);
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
    // The stand-in monitor takes the picture at its next refresh after the
    // present is asked for, and the present comes back then, as with vsync.
    const int64_t refresh = TestRefreshNs > 0 ? (NowNs() / TestRefreshNs + 1) * TestRefreshNs : 0;
    SDL_RenderPresent(Renderer);
    if (TestRefreshNs > 0) SleepUntilNs(refresh);
    Host.Presented(NowNs());
}

}  // namespace

void RedrawScreen() { Present(); }

uint32_t BlankWaitsSoFar() { return BlankWaits; }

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
    BlankWaits = 0;
    NoteModeSet(KernelNowMicros());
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

void PresentPoint(plat::DWORD flags) {
    const int64_t due = int64_t(BlankWaitEnds(flags, KernelNowMicros())) * 1000;
    // The first wait shows the set-up's fill; from the second on, each shows
    // the frame unlocked before it.
    const uint32_t frame = BlankWaits++;
    if (Host.PresentsBefore(NowNs(), due)) {
        Present();
        RecordFrame(frame);
    }
    SleepUntilNs(due);
}

}  // namespace emulation
