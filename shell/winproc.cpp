// Keys and mouse buttons become the exit request and overlay commands; the
// window tracks activation, hides the pointer, keeps the system menu shut,
// and starts the orderly shutdown when it is destroyed.
#include "shell/winproc.h"

#include "intro/intro.h"
#include "shell/mainloop.h"
#include "shell/overlay.h"
#include "shell/program.h"
#include "shell/shutdown.h"

namespace {

// ExitRequest codes written here.
constexpr int32_t ExitByEscape = 1;
constexpr int32_t ExitByLeftButton = 2;
constexpr int32_t ExitByRightButton = 3;

plat::PAINTSTRUCT Paint = {};

// Esc and the button releases leave a pause and start the exit.
void RequestExit(int32_t code) {
    ExitRequest = code;
    Paused = 0;
    DismissOverlay();
}

plat::LRESULT OnActivateApp(plat::HWND, plat::WPARAM wParam, plat::LPARAM) {
    AppActive = static_cast<int32_t>(wParam);
    plat::SetFocus(MainWindow);
    plat::SetCursor(nullptr);  // no cursor: the pointer stays hidden
    return 0;
}

plat::LRESULT OnKeyDown(plat::HWND, plat::WPARAM key, plat::LPARAM) {
    if (NoKeys == 1) return 0;
    if (ExitRequest != 0) return 0;  // once an exit is under way no key acts
    if (Paused == 1 && key != plat::VK_PAUSE && key != plat::VK_ESCAPE) return 0;
    switch (key) {
        case plat::VK_ESCAPE:
            RequestExit(ExitByEscape);
            break;
        case plat::VK_SPACE:
            ToggleOverlay();
            break;
        case plat::VK_PAUSE:
            Paused ^= 1;
            break;
        default:
            break;
    }
    return 0;
}

// On release, not on press. The current ExitRequest is not tested: a release
// during the exit fade writes its code again, which the fade treats alike.
plat::LRESULT OnLeftButtonUp(plat::HWND, plat::WPARAM, plat::LPARAM) {
    if (NoKeys != 1) RequestExit(ExitByLeftButton);
    return 0;
}

plat::LRESULT OnRightButtonUp(plat::HWND, plat::WPARAM, plat::LPARAM) {
    if (NoKeys != 1) RequestExit(ExitByRightButton);
    return 0;
}

// Swallowed: releasing Alt or F10 alone must not open the system menu.
plat::LRESULT OnSysKeyUp(plat::HWND, plat::WPARAM, plat::LPARAM) { return 0; }

plat::LRESULT OnPaint(plat::HWND, plat::WPARAM, plat::LPARAM) {
    plat::BeginPaint(MainWindow, &Paint);
    plat::EndPaint(MainWindow, &Paint);
    return 0;
}

plat::LRESULT OnDestroy(plat::HWND, plat::WPARAM, plat::LPARAM) { Shutdown(); }

plat::LRESULT OnSysCommand(plat::HWND window, plat::WPARAM wParam, plat::LPARAM lParam) {
    if ((wParam & 0xFFFF) == plat::SC_KEYMENU) return 0;
    return plat::DefWindowProcA(window, plat::WM_SYSCOMMAND, wParam, lParam);
}

struct MessageRoute {
    plat::UINT message;
    plat::LRESULT (*handler)(plat::HWND, plat::WPARAM, plat::LPARAM);
};

// Messages the program handles itself; every other one goes to the default.
constexpr MessageRoute Routes[] = {
    {plat::WM_ACTIVATEAPP, OnActivateApp},    // 0x1C
    {plat::WM_KEYDOWN, OnKeyDown},            // 0x100
    {plat::WM_SYSKEYUP, OnSysKeyUp},          // 0x105
    {plat::WM_LBUTTONUP, OnLeftButtonUp},     // 0x202
    {plat::WM_RBUTTONUP, OnRightButtonUp},    // 0x205
    {plat::WM_PAINT, OnPaint},                // 0x0F
    {plat::WM_DESTROY, OnDestroy},            // 0x02
    {plat::WM_SYSCOMMAND, OnSysCommand},      // 0x112
};

}  // namespace

plat::LRESULT WindowProcedure(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                              plat::LPARAM lParam) {
    for (const MessageRoute& route : Routes) {
        if (route.message == message) return route.handler(window, wParam, lParam);
    }
    return plat::DefWindowProcA(window, message, wParam, lParam);
}
