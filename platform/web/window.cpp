// The window manager on the page: the window class, the program's one
// window (the page's canvas stands for it), the message calls, painting,
// focus, the pointer and message boxes as page dialogs.
//
// The message calls are where the page gets its turns: an empty queue in
// GetMessageA or WaitMessage sleeps briefly and looks again; a PeekMessageA
// loop gives the browser a turn when it has kept the page for too long.
#include <emscripten.h>

#include <cstring>

#include "platform/web/backend.h"
#include "platform/web/win_rules.h"

namespace webhost {

namespace {

using namespace plat;

constexpr int32_t IdOk = 1;
constexpr int32_t CanvasWidth = 640;  // the window's area: the doubled mode's size
constexpr int32_t CanvasHeight = 480;
constexpr size_t ClassNameBytes = 64;

struct ClassRecord {
    char name[ClassNameBytes] = {};
    WNDPROC procedure = nullptr;
};

ClassRecord RegisteredClass;  // the program registers one class
WindowObject TheWindowObject;
bool WindowMade = false;
bool AppActive = false;  // what the last WM_ACTIVATEAPP said
HWND Focus = nullptr;
HCURSOR Cursor = nullptr;
uint8_t ModuleIcon, WhiteBrush, PaintContext;  // addresses stand in for handles

bool SameName(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

}  // namespace

void NoteActivation(bool active) {
    HWND window = TheWindow();
    if (!Live(window) || !window->visible || active == AppActive) return;
    AppActive = active;
    SendLater(window, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void PostInput(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = Live(Focus) ? Focus : TheWindow();
    if (Live(window)) Input(window, message, wParam, lParam);
}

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

namespace plat {

using namespace webhost;

HICON LoadIconA(HINSTANCE instance, const char* name) {
    return instance == GetModuleHandleA(nullptr) && name != nullptr ? &ModuleIcon : nullptr;
}

HGDIOBJ GetStockObject(int32_t object) { return object == WHITE_BRUSH ? &WhiteBrush : nullptr; }

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr || RegisteredClass.name[0] != 0 ||
        std::strlen(windowClass->lpszClassName) >= ClassNameBytes) {
        return 0;
    }
    std::strcpy(RegisteredClass.name, windowClass->lpszClassName);
    RegisteredClass.procedure = windowClass->lpfnWndProc;
    return 0xC000;  // the first atom of a registered class there
}

HWND CreateWindowExA(DWORD, const char* className, const char* windowName, DWORD, int32_t,
                     int32_t, int32_t, int32_t, HWND, HMENU, HINSTANCE, void*) {
    (void)windowName;  // the page has its own title
    if (className == nullptr || RegisteredClass.name[0] == 0 ||
        !SameName(RegisteredClass.name, className)) {
        return nullptr;
    }
    if (WindowMade) return nullptr;  // one window per program
    WindowMade = true;
    TheWindowObject.procedure = RegisteredClass.procedure;
    SetTheWindow(&TheWindowObject);
    StartInput();
    return &TheWindowObject;
}

BOOL ShowWindow(HWND window, int32_t command) {
    if (!Live(window)) return 0;
    BOOL wasVisible = window->visible ? 1 : 0;
    if (command == SW_HIDE) {
        window->visible = false;
        // Hiding the active window hands activation away.
        if (AppActive) {
            AppActive = false;
            Send(window, WM_ACTIVATEAPP, 0, 0);
        }
        return wasVisible;
    }
    if (!window->visible) {
        window->visible = true;
        window->needsPaint = true;
    }
    // A newly shown top-most window is the active one at once; the page's
    // focus and visibility follow through the queue.
    if (!AppActive) {
        AppActive = true;
        Send(window, WM_ACTIVATEAPP, 1, 0);
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window) {
    if (!Live(window)) return 0;
    if (window->visible && window->needsPaint) Send(window, WM_PAINT, 0, 0);
    return 1;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (message == nullptr) return 0;
    YieldIfOverdue();
    RunReadyThreads();
    DispatchSent();
    return FindMessage(message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? 1 : 0;
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
    if (message == nullptr) return -1;
    for (;;) {
        DispatchSent();
        if (FindMessage(message, window, filterMin, filterMax, true)) {
            return message->message == WM_QUIT ? 0 : 1;
        }
        GiveBrowserTurn(false);
    }
}

BOOL WaitMessage() {
    // Returns once something arrived; a message sent meanwhile (activation)
    // is handled inside the wait and counts as arrived.
    for (;;) {
        bool arrived = AnythingQueued();
        DispatchSent();
        if (arrived) return 1;
        GiveBrowserTurn(false);
    }
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!Live(window) || paint == nullptr) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = &PaintContext;
    paint->rcPaint = RECT{0, 0, CanvasWidth, CanvasHeight};
    window->needsPaint = false;
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) { return Live(window) && paint ? 1 : 0; }

HWND SetFocus(HWND window) {
    HWND previous = Focus;
    if (window != nullptr && !Live(window)) return nullptr;
    Focus = window;
    return previous;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = Cursor;
    Cursor = cursor;
    WebShowCursor(cursor != nullptr ? 1 : 0);  // null hides the pointer over the canvas
    return previous;
}

int32_t MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    // MB_OK is the only kind the program shows. Returns once it is closed.
    WebMessageBox(text != nullptr ? text : "", caption != nullptr ? caption : "Error");
    return IdOk;
}

}  // namespace plat
