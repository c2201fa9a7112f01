// The window manager on SDL: the window class, the program's one window,
// painting, focus, the pointer and message boxes. The queue, TranslateMessage
// and DefWindowProcA are the shared ones (platform/emulation/messages.h);
// this file supplies their hooks.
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
#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/box_process.h"
#include "platform/sdl/icon.h"

struct plat::WindowObject {
    sdlhost::Window window;
};

namespace sdlhost {

namespace {

constexpr int WindowedWidth = 640;  // the 320x240 picture at twice its size
constexpr int WindowedHeight = 480;
constexpr int32_t IDOK = 1;
constexpr Uint32 PumpWaitMs = 100;  // longest sleep between looks at the clock and queue

struct ClassRecord {
    std::string name;
    plat::WNDPROC procedure = nullptr;
    plat::HICON icon = nullptr;
};

// The executable's one icon resource, decoded when LoadIconA asks for it.
constexpr uint16_t ProgramIconResource = 200;
uint32_t ProgramIcon[IconSize * IconSize];

ClassRecord RegisteredClass;  // the program registers one class
plat::WindowObject* TheWindow = nullptr;
bool ActiveSent = false;  // the state the last WM_ACTIVATEAPP reported
plat::HWND Focus = nullptr;

// Turns every waiting SDL event into messages.
void PumpEvents() {
    SDL_Event event;
    while (SDL_WasInit(SDL_INIT_VIDEO) && SDL_PollEvent(&event)) TranslateEvent(event);
}

plat::LRESULT Send(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                   plat::LPARAM lParam) {
    return emulation::SendToWindow(window, message, wParam, lParam);
}

void DestroyTheWindow(plat::HWND window) {
    Send(window, plat::WM_DESTROY, 0, 0);
    // The program's WM_DESTROY ends the process; should it return, the
    // window goes away all the same.
    if (TheWindow == window) {
        emulation::ForgetWindowMessages(window);
        ForgetWindow();
        if (TheWindow->window.sdl != nullptr) SDL_DestroyWindow(TheWindow->window.sdl);
        delete TheWindow;
        TheWindow = nullptr;
    }
}

// Message-box text without the carriage returns Windows' line ends carry.
std::string PlainLines(const char* text) {
    std::string lines;
    for (const char* c = text; c != nullptr && *c != 0; ++c) {
        if (*c != '\r') lines += *c;
    }
    return lines;
}

}  // namespace

Window* WindowOf(plat::HWND window) {
    return window != nullptr && window == TheWindow ? &window->window : nullptr;
}

SDL_Window* MainSdlWindow() { return TheWindow != nullptr ? TheWindow->window.sdl : nullptr; }

void PostMessage(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (TheWindow != nullptr) emulation::PostInput(TheWindow, message, wParam, lParam);
}

void NoteActivation(bool active, bool sendNow) {
    if (TheWindow == nullptr || active == ActiveSent) return;
    ActiveSent = active;
    if (sendNow) {
        Send(TheWindow, plat::WM_ACTIVATEAPP, active ? 1 : 0, 0);
    } else {
        emulation::SendLater(TheWindow, plat::WM_ACTIVATEAPP, active ? 1 : 0, 0);
    }
}

void NotePaintOwed() {
    if (TheWindow != nullptr) TheWindow->window.paintPending = true;
}

}  // namespace sdlhost

namespace emulation {

bool WindowLive(plat::HWND window) { return sdlhost::WindowOf(window) != nullptr; }

plat::LRESULT SendToWindow(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                           plat::LPARAM lParam) {
    sdlhost::Window* state = sdlhost::WindowOf(window);
    if (state == nullptr || state->procedure == nullptr) return 0;
    return state->procedure(window, message, wParam, lParam);
}

void DestroyWindowNow(plat::HWND window) { sdlhost::DestroyTheWindow(window); }

bool PaintOwed(plat::HWND window, plat::HWND* owed) {
    plat::WindowObject* the = sdlhost::TheWindow;
    if (the == nullptr || !the->window.paintPending || (window != nullptr && window != the)) return false;
    *owed = the;
    return true;
}

void PaintDone(plat::HWND window) {
    if (sdlhost::Window* state = sdlhost::WindowOf(window)) state->paintPending = false;
}

plat::POINT PointerPosition() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return plat::POINT{x, y};
}

}  // namespace emulation

namespace plat {

using sdlhost::TheWindow;

HICON LoadIconA(HINSTANCE instance, const char* name) {
    if (instance == nullptr || name != ResourceId(sdlhost::ProgramIconResource)) return nullptr;
    if (!sdlhost::DecodeIcon(IconImage, IconImageSize, sdlhost::ProgramIcon)) return nullptr;
    return sdlhost::ProgramIcon;
}

HGDIOBJ GetStockObject(int32_t object) {
    static char whiteBrush;
    return object == WHITE_BRUSH ? &whiteBrush : nullptr;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr || !sdlhost::RegisteredClass.name.empty()) {
        return 0;
    }
    sdlhost::RegisteredClass.name = windowClass->lpszClassName;
    sdlhost::RegisteredClass.procedure = windowClass->lpfnWndProc;
    sdlhost::RegisteredClass.icon = windowClass->hIcon;
    return 0xC000;  // the first atom of a registered class there
}

HWND CreateWindowExA(DWORD, const char* className, const char* windowName, DWORD, int32_t,
                     int32_t, int32_t, int32_t, HWND, HMENU, HINSTANCE, void*) {
    if (className == nullptr || sdlhost::RegisteredClass.name != className) return nullptr;
    if (TheWindow != nullptr) return nullptr;  // one window per program
    if (!sdlhost::StartSubsystem(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "vexmoor: no display: %s\n", SDL_GetError());
        return nullptr;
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
    SDL_Window* sdl = SDL_CreateWindow(windowName != nullptr ? windowName : "", x, y, width,
                                       height, flags);
    if (sdl == nullptr) {
        std::fprintf(stderr, "vexmoor: no window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (sdlhost::RegisteredClass.icon != nullptr) {
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            sdlhost::RegisteredClass.icon, sdlhost::IconSize, sdlhost::IconSize, 32,
            4 * sdlhost::IconSize, SDL_PIXELFORMAT_ARGB8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(sdl, icon);
            SDL_FreeSurface(icon);
        }
    }
    TheWindow = new WindowObject{};
    TheWindow->window.sdl = sdl;
    TheWindow->window.procedure = sdlhost::RegisteredClass.procedure;
    return TheWindow;
}

BOOL ShowWindow(HWND window, int32_t command) {
    sdlhost::Window* state = sdlhost::WindowOf(window);
    if (state == nullptr) return 0;
    BOOL wasShown = state->shown ? 1 : 0;
    if (command == SW_HIDE) {
        if (state->shown) SDL_HideWindow(state->sdl);
        state->shown = false;
        // Hiding the active window hands activation away.
        sdlhost::NoteActivation(false, true);
        return wasShown;
    }
    if (!state->shown) {
        SDL_ShowWindow(state->sdl);
        SDL_RaiseWindow(state->sdl);
        state->shown = true;
        state->paintPending = true;
    }
    // A newly shown top-level window becomes the active one at once; focus
    // events from the display server follow through the queue.
    sdlhost::NoteActivation(true, true);
    return wasShown;
}

BOOL UpdateWindow(HWND window) {
    sdlhost::Window* state = sdlhost::WindowOf(window);
    if (state == nullptr) return 0;
    if (state->paintPending) sdlhost::Send(window, WM_PAINT, 0, 0);
    return 1;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (message == nullptr) return 0;
    sdlhost::PumpEvents();
    emulation::DispatchSent();
    return emulation::FindMessage(message, window, filterMin, filterMax,
                                  (removeFlags & PM_REMOVE) != 0)
               ? 1
               : 0;
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
    if (message == nullptr) return -1;
    for (;;) {
        sdlhost::PumpEvents();
        emulation::DispatchSent();
        if (emulation::FindMessage(message, window, filterMin, filterMax, true)) {
            return message->message == WM_QUIT ? 0 : 1;
        }
        SDL_Event event;
        if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_WaitEventTimeout(&event, sdlhost::PumpWaitMs)) {
            sdlhost::TranslateEvent(event);
        }
    }
}

BOOL WaitMessage() {
    while (!emulation::AnythingQueued()) {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;  // nothing could ever arrive
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, sdlhost::PumpWaitMs)) sdlhost::TranslateEvent(event);
        sdlhost::PumpEvents();
    }
    return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    static char paintContext;
    sdlhost::Window* state = sdlhost::WindowOf(window);
    if (state == nullptr || paint == nullptr) return nullptr;
    std::memset(paint, 0, sizeof(*paint));
    paint->hdc = &paintContext;
    int width = 0, height = 0;
    SDL_GetWindowSize(state->sdl, &width, &height);
    paint->rcPaint = RECT{0, 0, width, height};
    state->paintPending = false;
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    return sdlhost::WindowOf(window) != nullptr && paint != nullptr ? 1 : 0;
}

HWND SetFocus(HWND window) {
    HWND previous = sdlhost::Focus;
    if (window != nullptr && sdlhost::WindowOf(window) == nullptr) return nullptr;
    sdlhost::Focus = window;
    return previous;
}

HCURSOR SetCursor(HCURSOR cursor) {
    // No cursor shapes here: null hides the pointer, anything else shows it.
    SDL_ShowCursor(cursor == nullptr ? SDL_DISABLE : SDL_ENABLE);
    return nullptr;
}

int32_t MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    (void)type;  // MB_OK is the only kind the program shows
    std::string lines = sdlhost::PlainLines(text);
    std::string title = caption != nullptr ? caption : "Error";
    sdlhost::Window* state = sdlhost::WindowOf(owner);
    sdlhost::BoxProcessGuard whileShown;
    if (SDL_ShowSimpleMessageBox(0, title.c_str(), lines.c_str(),
                                 state != nullptr ? state->sdl : nullptr) != 0) {
        // No display to show it on: the text goes to the terminal instead.
        if (SDL_getenv("VEXMOOR_SDL_VERBOSE") != nullptr) {
            std::fprintf(stderr, "vexmoor: no message box: %s\n", SDL_GetError());
        }
        std::fprintf(stderr, "%s\n%s", title.c_str(), lines.c_str());
        if (lines.empty() || lines.back() != '\n') std::fputc('\n', stderr);
    }
    return sdlhost::IDOK;
}

}  // namespace plat
