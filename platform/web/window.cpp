// The window manager on the page: the shared one (platform/emulation/
// window_manager.h and messages.h) with the program's one window (the page's
// canvas stands for it), the message calls and message boxes as page dialogs.
//
// The message calls are where the page gets its turns: an empty queue in
// GetMessageA or WaitMessage sleeps briefly and looks again; a PeekMessageA
// loop gives the browser a turn when it has kept the page for too long.
#include <emscripten.h>

#include <cstring>

#include "platform/emulation/messages.h"
#include "platform/emulation/window_manager.h"
#include "platform/web/backend.h"

namespace webhost {

namespace {

using namespace plat;

constexpr int32_t CanvasWidth = 640;  // the window's area: the doubled mode's size
constexpr int32_t CanvasHeight = 480;
bool WindowOpen = false;  // the page has one window
uint8_t ModuleIcon;          // an address stands in for the handle

}  // namespace

}  // namespace webhost

EM_JS(void, WebShowCursor, (int shown), {
    if (Module["canvas"]) Module["canvas"].style.cursor = shown ? "" : "none";
});

EM_JS(void, WebMessageBox, (const char* text, const char* caption), {
    var body = UTF8ToString(text);
    var title = UTF8ToString(caption);
    Asyncify.handleSleep(function(wakeUp) {
        if (Module["showMessageBox"]) {
            Module["showMessageBox"](title, body, function() { wakeUp(); });
        } else {
            wakeUp();
        }
    });
});

namespace emulation {

bool WindowMade(plat::HWND, const plat::WNDCLASSA&, const char*, void**) {
    if (webhost::WindowOpen) return false;  // one window per program
    webhost::WindowOpen = true;
    webhost::StartInput();
    return true;
}

void WindowGone(plat::HWND, void*) { webhost::WindowOpen = false; }
plat::RECT PaintArea(void*, const plat::RECT&) { return plat::RECT{0, 0, webhost::CanvasWidth, webhost::CanvasHeight}; }
void PumpInput() {
    webhost::YieldIfOverdue();
    webhost::RunReadyThreads();
}

bool AwaitInput() {
    webhost::GiveBrowserTurn(false);
    return true;
}
void CursorShown(plat::HCURSOR cursor) { WebShowCursor(cursor != nullptr ? 1 : 0); }  // null hides it over the canvas
void ShowMessageBox(plat::HWND, const char* caption, const std::string& text) { WebMessageBox(text.c_str(), caption); }
plat::HICON ProgramIcon() { return &webhost::ModuleIcon; }

}  // namespace emulation
