// The window manager: window classes, windows, the message queue, scripted
// input and the default window procedure.
//
// Messages the window manager sends or posts by itself:
// - ShowWindow that shows a window while the application is inactive sends
//   WM_ACTIVATEAPP 1 (a shown top-most window is activated); ShowWindow
//   SW_HIDE of the last visible window of an active application sends
//   WM_ACTIVATEAPP 0 (activation goes to someone else).
// - A shown window needs painting: UpdateWindow sends WM_PAINT at once, and
//   PeekMessageA / GetMessageA return WM_PAINT when nothing else is queued,
//   until BeginPaint (or DefWindowProcA of WM_PAINT) validates it.
// - TranslateMessage posts WM_CHAR (WM_SYSCHAR) after a key down of a key
//   that types a character: Esc 0x1B, Space, Enter, Backspace, Tab, digits
//   and letters (lower case). Posted messages are retrieved before keyboard
//   and mouse input, so the character comes between key down and key up.
// - DefWindowProcA: WM_SYSKEYDOWN VK_F4 with Alt held posts WM_SYSCOMMAND
//   SC_CLOSE; WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE; WM_CLOSE destroys the
//   window, which sends WM_DESTROY; everything else returns 0.
// Nothing else: no WM_CREATE, WM_SIZE, WM_SETFOCUS or non-client messages.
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
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/backend.h"

namespace plat {

struct WindowObject {
    WNDPROC procedure = nullptr;
    std::string className, title;
    DWORD exStyle = 0, style = 0;
    RECT rect{};
    bool visible = false;
    bool destroyed = false;
    bool needsPaint = false;
};

}  // namespace plat

namespace headless {
namespace {

using namespace plat;

struct WindowClass {
    std::string name;
    WNDCLASSA record;
};

std::vector<WindowClass> gClasses;
std::vector<std::unique_ptr<WindowObject>> gWindows;  // never freed: handles stay checkable
std::deque<MSG> gPosted;  // PostMessage and TranslateMessage: retrieved before input
std::deque<MSG> gInput;   // keyboard and mouse
std::deque<MSG> gSent;  // sent from "another thread": handled inside the next message call
bool gQuitPosted = false;
WPARAM gQuitCode = 0;
bool gAppActive = false;
HWND gFocus = nullptr;
HWND gActive = nullptr;
HCURSOR gCursor = nullptr;
size_t gScriptNext = 0;
uint8_t gModule, gIcon, gBrush, gDeviceContext;  // addresses stand in for handles

bool Live(HWND window) {
    for (const auto& w : gWindows) {
        if (w.get() == window) return !window->destroyed;
    }
    return false;
}

bool SameName(const std::string& a, const char* b) {
    if (!b) return false;
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return i == a.size() && b[i] == 0;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Live(window) || !window->procedure) return 0;
    return window->procedure(window, message, wParam, lParam);
}

void Queue(std::deque<MSG>& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    queue.push_back(msg);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue(gPosted, window, message, wParam, lParam);
}

void Input(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue(gInput, window, message, wParam, lParam);
}

void SendLater(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    gSent.push_back(msg);
}

HWND InputWindow() { return Live(gFocus) ? gFocus : (Live(gActive) ? gActive : nullptr); }

// Key message lParam: repeat count 1, scan code, context (Alt) and
// transition bits as the keyboard driver sets them.
constexpr LPARAM KeyDownBits(uint32_t scan) { return LPARAM(1) | LPARAM(scan) << 16; }
constexpr LPARAM KeyUpBits(uint32_t scan) { return KeyDownBits(scan) | LPARAM(0xC0000000u); }
constexpr LPARAM AltHeld = 0x20000000;
constexpr WPARAM MkLButton = 0x0001, MkRButton = 0x0002;

void PressKey(HWND window, WPARAM key, uint32_t scan) {
    Input(window, WM_KEYDOWN, key, KeyDownBits(scan));
    Input(window, WM_KEYUP, key, KeyUpBits(scan));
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
        Input(window, WM_LBUTTONDOWN, MkLButton, 0);
        Input(window, WM_LBUTTONUP, 0, 0);
        break;
    case EventKind::RButton:
        Input(window, WM_RBUTTONDOWN, MkRButton, 0);
        Input(window, WM_RBUTTONUP, 0, 0);
        break;
    case EventKind::AltF4:
        Input(window, WM_SYSKEYDOWN, VK_MENU, KeyDownBits(0x38) | AltHeld);
        Input(window, WM_SYSKEYDOWN, VK_F4, KeyDownBits(0x3E) | AltHeld);
        break;
    case EventKind::Deactivate:
        if (gAppActive && Live(gActive)) {
            gAppActive = false;
            LosePrimarySurface();  // the exclusive display is taken away
            SendLater(gActive, WM_ACTIVATEAPP, 0, 0);
        }
        break;
    case EventKind::Activate:
        if (!gAppActive && Live(gActive)) {
            gAppActive = true;
            SendLater(gActive, WM_ACTIVATEAPP, 1, 0);
        }
        break;
    case EventKind::Quit:
        gQuitPosted = true;
        gQuitCode = event.value;
        break;
    case EventKind::LoseSurface: LosePrimarySurface(); break;
    case EventKind::LoseSound: LoseSoundBuffers(); break;
    }
}

void DispatchSent() {
    while (!gSent.empty()) {
        const MSG msg = gSent.front();
        gSent.pop_front();
        Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
}

bool Matches(const MSG& msg, HWND window, UINT low, UINT high) {
    if (window && msg.hwnd != window) return false;
    if (low == 0 && high == 0) return true;
    return msg.message >= low && msg.message <= high;
}

// The next message a retrieval would return, without taking it.
// Order of retrieval: posted messages, input, WM_QUIT, WM_PAINT.
bool FindMessage(MSG* out, HWND window, UINT low, UINT high, bool remove) {
    for (std::deque<MSG>* queue : {&gPosted, &gInput}) {
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            if (!Matches(*it, window, low, high)) continue;
            *out = *it;
            if (remove) queue->erase(it);
            return true;
        }
    }
    if (gQuitPosted && (window == nullptr) && ((low == 0 && high == 0) || (WM_QUIT >= low && WM_QUIT <= high))) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = gQuitCode;
        out->time = timeGetTime();
        if (remove) gQuitPosted = false;
        return true;
    }
    for (const auto& w : gWindows) {
        if (w->destroyed || !w->visible || !w->needsPaint) continue;
        MSG paint{};
        paint.hwnd = w.get();
        paint.message = WM_PAINT;
        paint.time = timeGetTime();
        if (!Matches(paint, window, low, high)) continue;
        *out = paint;
        return true;
    }
    return false;
}

bool AnythingQueued() {
    MSG ignored;
    return !gSent.empty() || FindMessage(&ignored, nullptr, 0, 0, false);
}

// Nothing queued and the program waits: let the next scripted frame come.
void WaitForInput() {
    DeliverDueScript();
    DispatchSent();
    if (AnythingQueued()) return;
    const auto& script = gConfig.script;
    if (gScriptNext < script.size()) {
        const uint32_t frame = script[gScriptNext].frame;
        const uint32_t next = FramesPresented() + 1;
        if (frame > next) AdvanceTo(NowMicros() + VerticalBlankPeriodMicros(frame - next));
        while (gScriptNext < script.size() && script[gScriptNext].frame == frame) {
            Inject(script[gScriptNext++]);
        }
        DispatchSent();
        return;
    }
    if (gConfig.timeLimitUs != 0) AdvanceTo(UINT64_MAX);  // music plays on until the limit
    EndRun(ExitStuck, "the program waits for a message and the script has no more events");
}

void Destroy(HWND window) {
    if (!Live(window)) return;
    Trace("DestroyWindow");
    window->visible = false;
    Send(window, WM_DESTROY, 0, 0);
    window->destroyed = true;
    if (gFocus == window) gFocus = nullptr;
    if (gActive == window) gActive = nullptr;
    for (std::deque<MSG>* queue : {&gPosted, &gInput}) {
        for (auto it = queue->begin(); it != queue->end();) it = it->hwnd == window ? queue->erase(it) : it + 1;
    }
}

}  // namespace

void DeliverDueScript() {
    const auto& script = gConfig.script;
    const uint32_t next = FramesPresented() + 1;
    while (gScriptNext < script.size() && script[gScriptNext].frame <= next) Inject(script[gScriptNext++]);
}

void ResetWindows() {
    gClasses.clear();
    for (auto& w : gWindows) w->destroyed = true;
    gPosted.clear();
    gInput.clear();
    gSent.clear();
    gQuitPosted = false;
    gQuitCode = 0;
    gAppActive = false;
    gFocus = gActive = nullptr;
    gCursor = nullptr;
    gScriptNext = 0;
}

}  // namespace headless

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
    gWindows.push_back(std::move(window));
    return gWindows.back().get();
}

BOOL ShowWindow(HWND window, int32_t command) {
    Trace("ShowWindow %d", command);
    if (!Live(window)) return 0;
    const BOOL wasVisible = window->visible;
    if (command == SW_HIDE) {
        if (!window->visible) return wasVisible;
        window->visible = false;
        bool anyVisible = false;
        for (const auto& w : gWindows) anyVisible = anyVisible || (!w->destroyed && w->visible);
        if (gAppActive && !anyVisible) {
            gAppActive = false;
            Send(window, WM_ACTIVATEAPP, 0, 0);
        }
        return wasVisible;
    }
    if (!window->visible) {
        window->visible = true;
        window->needsPaint = true;
    }
    gActive = window;
    if (!gAppActive) {
        gAppActive = true;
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
    DeliverDueScript();
    DispatchSent();
    if (FindMessage(message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)) return 1;
    AdvanceTo(NowMicros() + gConfig.pollCostUs);
    return 0;
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
    for (;;) {
        DeliverDueScript();
        DispatchSent();
        if (FindMessage(message, window, filterMin, filterMax, true)) return message->message != WM_QUIT;
        WaitForInput();
    }
}

BOOL TranslateMessage(const MSG* message) {
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return 0;
    const WPARAM key = message->wParam;
    WPARAM typed = 0;
    if (key == VK_ESCAPE || key == VK_SPACE || key == 0x0D || key == 0x08 || key == 0x09) typed = key;
    else if (key >= '0' && key <= '9') typed = key;
    else if (key >= 'A' && key <= 'Z') typed = key - 'A' + 'a';
    if (!typed) return 0;
    constexpr UINT WmSysChar = 0x0106;
    Post(message->hwnd, message->message == WM_KEYDOWN ? WM_CHAR : WmSysChar, typed, message->lParam);
    return 1;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (!message || !message->hwnd) return 0;
    return Send(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL WaitMessage() {
    WaitForInput();
    return 1;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE: Destroy(window); return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) Send(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & AltHeld)) Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_PAINT:
        if (Live(window)) window->needsPaint = false;
        return 0;
    default: return 0;
    }
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!Live(window) || !paint) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = &gDeviceContext;
    paint->rcPaint = window->rect;
    window->needsPaint = false;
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
