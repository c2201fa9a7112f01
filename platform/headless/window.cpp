// The window manager: window classes, windows and scripted input. The queue,
// TranslateMessage and DefWindowProcA are the shared ones
// (platform/emulation/messages.h); this file supplies their hooks.
//
// Messages the window manager sends by itself:
// - ShowWindow that shows a window while the application is inactive sends
//   WM_ACTIVATEAPP 1 (a shown top-most window is activated); ShowWindow
//   SW_HIDE of the last visible window of an active application sends
//   WM_ACTIVATEAPP 0 (activation goes to someone else).
// - A shown window needs painting: UpdateWindow sends WM_PAINT at once, and
//   PeekMessageA / GetMessageA return WM_PAINT when nothing else is queued,
//   until BeginPaint (or DefWindowProcA of WM_PAINT) validates it.
// Nothing else: no WM_CREATE, WM_SIZE, WM_SETFOCUS or non-client messages.
// A destroyed window is freed; its handle is never given out again.
//
// Scripted input (the script's frame numbers count presented frames from 1):
// the events of frame N are queued once N - 1 frames have been noted, the
// events of frame 1 at the first message call. Keys and buttons are posted
// to the focus window (else the active one) as the keyboard and mouse would;
// activation changes are sent, so they are handled inside the next
// PeekMessageA, GetMessageA or WaitMessage, as a message sent from another
// thread is. While the program waits (WaitMessage, or GetMessageA on an empty
// queue) and the next events belong to a later frame, they are delivered at
// once after the vertical blanks of the frames in between have passed.
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/emulation/handles.h"
#include "platform/emulation/messages.h"
#include "platform/headless/backend.h"

namespace plat {

struct WindowObject {
    WNDPROC procedure = nullptr;
    std::string className, title;
    DWORD exStyle = 0, style = 0;
    RECT rect{};
    bool visible = false;
    bool needsPaint = false;
};

}  // namespace plat

namespace headless {
namespace {

using namespace plat;
using emulation::PostInput;
using emulation::SendLater;

struct WindowClass {
    std::string name;
    WNDCLASSA record;
};

std::vector<WindowClass> gClasses;
emulation::HandleTable<WindowObject> gWindows;  // freed when destroyed
bool gAppActive = false;
HWND gFocus = nullptr;
HWND gActive = nullptr;
HCURSOR gCursor = nullptr;
size_t gScriptNext = 0;
uint8_t gModule, gIcon, gBrush, gDeviceContext;  // addresses stand in for handles

bool Live(HWND window) { return gWindows.Find(window) != nullptr; }

bool SameName(const std::string& a, const char* b) {
    if (!b) return false;
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return i == a.size() && b[i] == 0;
}

HWND InputWindow() { return Live(gFocus) ? gFocus : (Live(gActive) ? gActive : nullptr); }

// Key message lParam: repeat count 1, scan code, context (Alt) and
// transition bits as the keyboard driver sets them.
constexpr LPARAM KeyDownBits(uint32_t scan) { return LPARAM(1) | LPARAM(scan) << 16; }
constexpr LPARAM KeyUpBits(uint32_t scan) { return KeyDownBits(scan) | LPARAM(0xC0000000u); }
constexpr LPARAM AltHeld = 0x20000000;
constexpr WPARAM MkLButton = 0x0001, MkRButton = 0x0002;

void PressKey(HWND window, WPARAM key, uint32_t scan) {
    PostInput(window, WM_KEYDOWN, key, KeyDownBits(scan));
    PostInput(window, WM_KEYUP, key, KeyUpBits(scan));
}

void Inject(const ScriptEvent& event) {
    HWND window = InputWindow();
    Trace("script line %u: frame %u event %u", event.line, event.frame, unsigned(event.kind));
    switch (event.kind) {
    case EventKind::Esc: PressKey(window, VK_ESCAPE, 0x01); break;
    case EventKind::Space: PressKey(window, VK_SPACE, 0x39); break;
    case EventKind::Pause: PressKey(window, VK_PAUSE, 0x45); break;
    case EventKind::Key: PressKey(window, event.value, 0); break;
    case EventKind::LButton:
        PostInput(window, WM_LBUTTONDOWN, MkLButton, 0);
        PostInput(window, WM_LBUTTONUP, 0, 0);
        break;
    case EventKind::RButton:
        PostInput(window, WM_RBUTTONDOWN, MkRButton, 0);
        PostInput(window, WM_RBUTTONUP, 0, 0);
        break;
    case EventKind::AltF4:
        PostInput(window, WM_SYSKEYDOWN, VK_MENU, KeyDownBits(0x38) | AltHeld);
        PostInput(window, WM_SYSKEYDOWN, VK_F4, KeyDownBits(0x3E) | AltHeld);
        break;
    case EventKind::Deactivate:
        if (gAppActive && Live(gActive)) {
            gAppActive = false;
            emulation::LosePrimarySurface();  // the exclusive display is taken away
            SendLater(gActive, WM_ACTIVATEAPP, 0, 0);
        }
        break;
    case EventKind::Activate:
        if (!gAppActive && Live(gActive)) {
            gAppActive = true;
            SendLater(gActive, WM_ACTIVATEAPP, 1, 0);
        }
        break;
    case EventKind::Quit: emulation::PostQuit(event.value); break;
    case EventKind::LoseSurface: emulation::LosePrimarySurface(); break;
    case EventKind::LoseSound: LoseSoundBuffers(); break;
    }
}

// Nothing queued and the program waits: let the next scripted frame come.
void WaitForInput() {
    DeliverDueScript();
    emulation::DispatchSent();
    if (emulation::AnythingQueued()) return;
    const auto& script = gConfig.script;
    if (gScriptNext < script.size()) {
        const uint32_t frame = script[gScriptNext].frame;
        const uint32_t next = FramesPresented() + 1;
        if (frame > next) AdvanceTo(NowMicros() + VerticalBlankPeriodMicros(frame - next));
        while (gScriptNext < script.size() && script[gScriptNext].frame == frame) {
            Inject(script[gScriptNext++]);
        }
        emulation::DispatchSent();
        return;
    }
    if (gConfig.timeLimitUs != 0) AdvanceTo(UINT64_MAX);  // music plays on until the limit
    EndRun(ExitStuck, "the program waits for a message and the script has no more events");
}

}  // namespace

void DeliverDueScript() {
    const auto& script = gConfig.script;
    const uint32_t next = FramesPresented() + 1;
    while (gScriptNext < script.size() && script[gScriptNext].frame <= next) Inject(script[gScriptNext++]);
}

void ResetWindows() {
    gClasses.clear();
    gWindows.Clear();
    emulation::ResetQueue();
    gAppActive = false;
    gFocus = gActive = nullptr;
    gCursor = nullptr;
    gScriptNext = 0;
}

}  // namespace headless

namespace emulation {

using namespace plat;
using headless::gWindows;

bool WindowLive(HWND window) { return headless::Live(window); }

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowObject* object = gWindows.Find(window);
    if (!object || !object->procedure) return 0;
    return object->procedure(window, message, wParam, lParam);
}

void DestroyWindowNow(HWND window) {
    WindowObject* object = gWindows.Find(window);
    if (!object) return;
    headless::Trace("DestroyWindow");
    object->visible = false;
    SendToWindow(window, WM_DESTROY, 0, 0);
    gWindows.Free(window);
    if (headless::gFocus == window) headless::gFocus = nullptr;
    if (headless::gActive == window) headless::gActive = nullptr;
    ForgetWindowMessages(window);
}

bool PaintOwed(HWND window, HWND* owed) {
    bool found = false;
    gWindows.ForEach([&](HWND handle, const WindowObject& object) {
        if (found || !object.visible || !object.needsPaint) return;
        if (window && handle != window) return;
        *owed = handle;
        found = true;
    });
    return found;
}

void PaintDone(HWND window) {
    if (WindowObject* object = gWindows.Find(window)) object->needsPaint = false;
}

POINT PointerPosition() { return POINT{0, 0}; }  // no pointer moves here

}  // namespace emulation

namespace plat {

using namespace headless;

HINSTANCE GetModuleHandleA(const char* moduleName) { return moduleName ? nullptr : &gModule; }

HICON LoadIconA(HINSTANCE instance, const char* name) {
    Trace("LoadIconA %u", unsigned(reinterpret_cast<uintptr_t>(name)));
    return instance == &gModule && name ? &gIcon : nullptr;
}

HGDIOBJ GetStockObject(int32_t object) { return object == WHITE_BRUSH ? &gBrush : nullptr; }

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    for (const WindowClass& known : gClasses) {
        if (SameName(known.name, windowClass->lpszClassName)) return 0;  // already registered
    }
    Trace("RegisterClassA \"%s\" style %u", windowClass->lpszClassName, windowClass->style);
    gClasses.push_back({windowClass->lpszClassName, *windowClass});
    return static_cast<ATOM>(0xC000 + gClasses.size());
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int32_t x, int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* parameter) {
    (void)parent;
    (void)menu;
    (void)instance;
    (void)parameter;
    Trace("CreateWindowExA %u \"%s\" \"%s\" %u %d %d %d %d", exStyle, className ? className : "",
          windowName ? windowName : "", style, x, y, width, height);
    const WindowClass* found = nullptr;
    for (const WindowClass& known : gClasses) {
        if (SameName(known.name, className)) found = &known;
    }
    if (!found) return nullptr;
    auto window = std::make_unique<WindowObject>();
    window->procedure = found->record.lpfnWndProc;
    window->className = found->name;
    window->title = windowName ? windowName : "";
    window->exStyle = exStyle;
    window->style = style;
    window->rect = RECT{x, y, x + width, y + height};
    return gWindows.Add(std::move(window));
}

BOOL ShowWindow(HWND window, int32_t command) {
    Trace("ShowWindow %d", command);
    WindowObject* object = gWindows.Find(window);
    if (!object) return 0;
    const BOOL wasVisible = object->visible;
    if (command == SW_HIDE) {
        if (!object->visible) return wasVisible;
        object->visible = false;
        bool anyVisible = false;
        gWindows.ForEach([&](HWND, const WindowObject& w) { anyVisible = anyVisible || w.visible; });
        if (gAppActive && !anyVisible) {
            gAppActive = false;
            emulation::SendToWindow(window, WM_ACTIVATEAPP, 0, 0);
        }
        return wasVisible;
    }
    if (!object->visible) {
        object->visible = true;
        object->needsPaint = true;
    }
    gActive = window;
    if (!gAppActive) {
        gAppActive = true;
        emulation::SendToWindow(window, WM_ACTIVATEAPP, 1, 0);
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window) {
    const WindowObject* object = gWindows.Find(window);
    if (!object) return 0;
    if (object->visible && object->needsPaint) emulation::SendToWindow(window, WM_PAINT, 0, 0);
    return 1;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    DeliverDueScript();
    emulation::DispatchSent();
    if (emulation::FindMessage(message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)) return 1;
    AdvanceTo(NowMicros() + gConfig.pollCostUs);
    return 0;
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
    for (;;) {
        DeliverDueScript();
        emulation::DispatchSent();
        if (emulation::FindMessage(message, window, filterMin, filterMax, true)) return message->message != WM_QUIT;
        WaitForInput();
    }
}

BOOL WaitMessage() {
    WaitForInput();
    return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    WindowObject* object = gWindows.Find(window);
    if (!object || !paint) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = &gDeviceContext;
    paint->rcPaint = object->rect;
    object->needsPaint = false;
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) { return Live(window) && paint ? 1 : 0; }

HWND SetFocus(HWND window) {
    HWND previous = gFocus;
    if (window && !Live(window)) return nullptr;
    gFocus = window;
    return previous;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = gCursor;
    gCursor = cursor;
    return previous;
}

int32_t MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    (void)owner;
    (void)type;
    std::string shown = caption ? caption : "Error";
    shown += '\n';
    for (const char* c = text ? text : ""; *c; ++c) {
        if (c[0] == '\r' && c[1] == '\n') continue;  // the LF that follows makes the line break
        shown += *c;
    }
    if (shown.back() != '\n') shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fflush(stdout);
    Trace("MessageBoxA \"%s\"", caption ? caption : "");
    constexpr int32_t IdOk = 1;
    return IdOk;
}

}  // namespace plat
