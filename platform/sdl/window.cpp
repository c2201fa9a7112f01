// The window manager on SDL: the shared one (platform/emulation/
// window_manager.h and messages.h) with the program's one SDL window, the
// message calls, the pointer and message boxes.
//
// SDL's events are turned into input messages (input.cpp) each time the
// program looks at the queue. Activation is sent: at once when the window is
// shown or hidden, inside the next message call when the display server
// reports a change of focus.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "assets/assets.h"
#include "platform/emulation/messages.h"
#include "platform/emulation/window_manager.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/box_process.h"
#include "platform/sdl/icon.h"

namespace sdlhost {

namespace {

constexpr int WindowedWidth = 640;  // the 320x240 picture at twice its size
constexpr int WindowedHeight = 480;
constexpr Uint32 PumpWaitMs = 100;  // longest sleep between looks at the clock and queue

// The executable's one icon, decoded when LoadIconA asks for it.
uint32_t ProgramIconPixels[IconSize * IconSize];

SDL_Window* TheSdlWindow = nullptr;  // the program's one window
plat::HWND TheWindow = nullptr;      // and its handle

// Turns every waiting SDL event into messages.
void PumpEvents() {
    SDL_Event event;
    while (SDL_WasInit(SDL_INIT_VIDEO) && SDL_PollEvent(&event)) TranslateEvent(event);
}

}  // namespace

SDL_Window* MainSdlWindow() { return TheSdlWindow; }

plat::HWND MainWindow() { return TheWindow; }

}  // namespace sdlhost

namespace emulation {

using sdlhost::TheSdlWindow;

bool WindowMade(plat::HWND window, const plat::WNDCLASSA& windowClass, const char* title, void** host) {
    if (TheSdlWindow != nullptr) return false;  // one window per program
    if (!sdlhost::StartSubsystem(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "vexmoor: no display: %s\n", SDL_GetError());
        return false;
    }
    // The Windows exe covers the whole screen with its exclusive mode; here the
    // desktop's resolution is kept and the picture is scaled into it.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int width = sdlhost::WindowedWidth, height = sdlhost::WindowedHeight;
    SDL_DisplayMode desktop;
    if (sdlhost::Options.windowed) {
        flags |= SDL_WINDOW_RESIZABLE;
    } else {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Made at the desktop's size and place as well: without a window
        // manager to honour the full-screen request it still covers it all.
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            x = 0;
            y = 0;
            width = desktop.w;
            height = desktop.h;
        }
    }
    TheSdlWindow = SDL_CreateWindow(title, x, y, width, height, flags);
    if (TheSdlWindow == nullptr) {
        std::fprintf(stderr, "vexmoor: no window: %s\n", SDL_GetError());
        return false;
    }
    if (windowClass.hIcon != nullptr) {
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(windowClass.hIcon, sdlhost::IconSize,
                                                               sdlhost::IconSize, 32, 4 * sdlhost::IconSize,
                                                               SDL_PIXELFORMAT_ARGB8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(TheSdlWindow, icon);
            SDL_FreeSurface(icon);
        }
    }
    *host = TheSdlWindow;
    sdlhost::TheWindow = window;
    sdlhost::StartRecording();
    return true;
}

void WindowShown(plat::HWND, void* host, bool shown) {
    SDL_Window* window = static_cast<SDL_Window*>(host);
    if (shown) {
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
    } else {
        SDL_HideWindow(window);
    }
}

void WindowGone(plat::HWND, void* host) {
    if (host == nullptr || host != TheSdlWindow) return;
    sdlhost::ForgetWindow();
    SDL_DestroyWindow(TheSdlWindow);
    TheSdlWindow = nullptr;
    sdlhost::TheWindow = nullptr;
}

plat::RECT PaintArea(void* host, const plat::RECT&) {
    int width = 0, height = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(host), &width, &height);
    return plat::RECT{0, 0, width, height};
}

// No cursor shapes here: null hides the pointer, anything else shows it.
void CursorShown(plat::HCURSOR cursor) { SDL_ShowCursor(cursor == nullptr ? SDL_DISABLE : SDL_ENABLE); }

void PumpInput() { sdlhost::PumpEvents(); }

bool AwaitInput() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;  // no display: nothing could ever arrive
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, sdlhost::PumpWaitMs)) sdlhost::TranslateEvent(event);
    return true;
}

plat::HICON ProgramIcon() {
    if (!sdlhost::DecodeIcon(IconImage, IconImageSize, sdlhost::ProgramIconPixels)) return nullptr;
    return sdlhost::ProgramIconPixels;
}

void ShowMessageBox(plat::HWND owner, const char* caption, const std::string& text) {
    sdlhost::BoxProcessGuard whileShown;
    if (SDL_ShowSimpleMessageBox(0, caption, text.c_str(), static_cast<SDL_Window*>(WindowHost(owner))) != 0) {
        // No display to show it on: the text goes to the terminal instead.
        if (SDL_getenv("VEXMOOR_SDL_VERBOSE") != nullptr) {
            std::fprintf(stderr, "vexmoor: no message box: %s\n", SDL_GetError());
        }
        std::fprintf(stderr, "%s\n%s", caption, text.c_str());
        if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    }
}

plat::POINT PointerPosition() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return plat::POINT{x, y};
}

}  // namespace emulation
