// The window manager's state: classes, windows, activation, focus, cursor.
#include "platform/emulation/window_manager.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/emulation/handles.h"
#include "platform/emulation/messages.h"
#include "platform/emulation/trace.h"

namespace plat {

struct WindowObject {
    WNDPROC procedure = nullptr;
    RECT rect{};
    bool visible = false;
    bool needsPaint = false;
    void* host = nullptr;  // the backend's part
};

}  // namespace plat

namespace emulation {
namespace {

using namespace plat;

// The icon the executable carries (its resource script), the only one.
constexpr uint16_t ProgramIconId = 200;
constexpr ATOM FirstClassAtom = 0xC000;  // registered classes' atoms follow it
// Bits 30 and 31 of a key message's lParam, both set on a release.
constexpr LPARAM Released = static_cast<LPARAM>(0xC0000000u);  // previous state and transition

// name is an owned copy. The record still points at the caller's string, which may not last, so
// lookups compare name.
struct WindowClass {
    std::string name;
    WNDCLASSA record;
};

std::vector<WindowClass> gClasses;
HandleTable<WindowObject> gWindows;  // freed when destroyed
bool gAppActive = false;
HWND gFocus = nullptr;
HWND gActive = nullptr;
HCURSOR gCursor = nullptr;
uint8_t gBrush, gDeviceContext;  // addresses stand in for handles

// Class names are compared as the window manager does: without regard to case.
bool SameName(const std::string& a, const char* b) {
    if (!b) return false;
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    // Both must end together: "Main" against "MainWindow" leaves the loop at 4 with b[4] being
    // 'W', so they differ.
    return i == a.size() && b[i] == 0;
}

// The pointer goes into gClasses and is good only until a class is added or the list is cleared.
const WindowClass* FindClass(const char* name) {
    for (const WindowClass& known : gClasses) {
        if (SameName(known.name, name)) return &known;
    }
    return nullptr;
}

// The backend is told first, while object.host can still be read; Free ends the object's life.
// Focus and activation are dropped so that neither names a dead window. No WM_DESTROY is sent from
// here.
void FreeWindow(HWND window, WindowObject& object) {
    WindowGone(window, object.host);
    gWindows.Free(window);
    if (gFocus == window) gFocus = nullptr;
    if (gActive == window) gActive = nullptr;
}

}  // namespace

bool WindowLive(HWND window) { return gWindows.Find(window) != nullptr; }

// Calls the procedure directly, before returning. The procedure may destroy the window, so a
// caller must look its WindowObject up again before touching it afterwards. A dead handle gives 0.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowObject* object = gWindows.Find(window);
    if (!object || !object->procedure) return 0;
    return object->procedure(window, message, wParam, lParam);
}

void DestroyWindowNow(HWND window) {
    WindowObject* object = gWindows.Find(window);
    if (!object) return;
    TraceCall("DestroyWindow");
    object->visible = false;
    // Sent while the handle is still live, so the procedure can use it. The window is already
    // marked hidden and owes no painting.
    SendToWindow(window, WM_DESTROY, 0, 0);
    // The procedure may have ended the window's life itself; it goes all the same.
    if ((object = gWindows.Find(window)) != nullptr) FreeWindow(window, *object);
    // Comes last so that messages posted while WM_DESTROY was handled go as well.
    ForgetWindowMessages(window);
}

// A null window matches any. The debt is only reported, not cleared, so the same window is found
// again until BeginPaint or PaintDone. *owed is untouched when the result is false.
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

// Liveness is checked at each call, so a focus window that has gone falls back to the active one.
HWND InputWindow() { return WindowLive(gFocus) ? gFocus : (WindowLive(gActive) ? gActive : nullptr); }

bool PostToInputWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = InputWindow();
    if (window) PostInput(window, message, wParam, lParam);
    return window != nullptr;
}

void* WindowHost(HWND window) {
    const WindowObject* object = gWindows.Find(window);
    return object ? object->host : nullptr;
}

bool ApplicationActive() { return gAppActive; }

bool NoteActivation(bool active) {
    // With no live active window the report is dropped and gAppActive keeps its value, so
    // repeating it later still takes effect. A report that matches the current state sends
    // nothing.
    if (active == gAppActive || !WindowLive(gActive)) return false;
    gAppActive = active;
    SendLater(gActive, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    return true;
}

// A hidden window keeps the debt, but PaintOwed and UpdateWindow pass it over until it is shown.
void OwePaint(HWND window) {
    if (WindowObject* object = gWindows.Find(window)) object->needsPaint = true;
}

uint32_t ScanCodeOf(WPARAM virtualKey) {
    // Letters A..Z, digits 0..9 and F1..F12, then the other named keys.
    constexpr uint8_t Letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    constexpr uint8_t Digits[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    constexpr uint8_t Functions[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
    constexpr struct {
        WPARAM key;
        uint8_t scan;
    } Named[] = {
        {0x08, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C}, {0x10, 0x2A}, {0x11, 0x1D}, {0x12, 0x38}, {0x13, 0x45},
        {0x14, 0x3A}, {0x1B, 0x01}, {0x20, 0x39}, {0x21, 0x49}, {0x22, 0x51}, {0x23, 0x4F}, {0x24, 0x47},
        {0x25, 0x4B}, {0x26, 0x48}, {0x27, 0x4D}, {0x28, 0x50}, {0x2C, 0x37}, {0x2D, 0x52}, {0x2E, 0x53},
        {0x5B, 0x5B}, {0x5C, 0x5C}, {0x91, 0x46},
    };
    if (virtualKey >= 'A' && virtualKey <= 'Z') return Letters[virtualKey - 'A'];
    if (virtualKey >= '0' && virtualKey <= '9') return Digits[virtualKey - '0'];
    if (virtualKey >= 0x70 && virtualKey <= 0x7B) return Functions[virtualKey - 0x70];
    for (const auto& named : Named) {
        if (named.key == virtualKey) return named.scan;
    }
    return 0;
}

void PostKey(HWND window, WPARAM virtualKey, bool down, bool altHeld, bool repeat) {
    const bool system = altHeld || virtualKey == VkF10;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = 1 | LPARAM(ScanCodeOf(virtualKey)) << 16;
    if (altHeld && (down || virtualKey != VK_MENU)) lParam |= ContextAlt;  // Alt's own release: no longer held
    if (!down) lParam |= Released;
    if (down && repeat) lParam |= WasDown;
    PostInput(window, message, virtualKey, lParam);
}

void ResetWindowManager() {
    while (gWindows.Count() != 0) {
        HWND first = nullptr;
        // The walk only picks a handle and the freeing follows it, so the table isn't changed
        // while being walked.
        gWindows.ForEach([&](HWND handle, const WindowObject&) { first = first ? first : handle; });
        FreeWindow(first, *gWindows.Find(first));
    }
    gClasses.clear();
    ResetQueue();
    gAppActive = false;
    gFocus = gActive = nullptr;
    gCursor = nullptr;
}

}  // namespace emulation

namespace plat {

using namespace emulation;

HGDIOBJ GetStockObject(int32_t object) { return object == WHITE_BRUSH ? &gBrush : nullptr; }

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    if (FindClass(windowClass->lpszClassName)) return 0;  // already registered
    TraceCall("RegisterClassA \"%s\" style %u", windowClass->lpszClassName, windowClass->style);
    gClasses.push_back({windowClass->lpszClassName, *windowClass});
    // The size already includes the new class, so the first one gets 0xC001.
    return static_cast<ATOM>(FirstClassAtom + gClasses.size());
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int32_t x, int32_t y,
                     int32_t width, int32_t height, HWND, HMENU, HINSTANCE, void*) {
    TraceCall("CreateWindowExA %u \"%s\" \"%s\" %u %d %d %d %d", exStyle, className ? className : "",
                windowName ? windowName : "", style, x, y, width, height);
    const WindowClass* found = FindClass(className);
    if (!found) return nullptr;
    auto made = std::make_unique<WindowObject>();
    made->procedure = found->record.lpfnWndProc;
    // Right and bottom are edges, not sizes: 640 x 480 at 10, 20 gives 10, 20, 650, 500.
    made->rect = RECT{x, y, x + width, y + height};
    WindowObject* object = made.get();
    HWND window = gWindows.Add(std::move(made));
    // The window is already in the table, so its handle is valid inside the hook. If the hook
    // refuses, the entry is removed without WindowGone, since the backend has nothing to let go.
    if (!WindowMade(window, found->record, windowName ? windowName : "", &object->host)) {
        gWindows.Free(window);
        return nullptr;
    }
    return window;
}

BOOL ShowWindow(HWND window, int32_t command) {
    TraceCall("ShowWindow %d", command);
    WindowObject* object = gWindows.Find(window);
    if (!object) return 0;
    // Copied now because the procedure called below may destroy the window, leaving object
    // dangling.
    const BOOL wasVisible = object->visible;
    if (command == SW_HIDE) {
        if (!object->visible) return wasVisible;
        object->visible = false;
        WindowShown(window, object->host, false);
        bool anyVisible = false;
        gWindows.ForEach([&](HWND, const WindowObject& w) { anyVisible = anyVisible || w.visible; });
        if (gAppActive && !anyVisible) {
            // Changed before sending, so a procedure that calls ShowWindow or asks for the state
            // sees the new one. Showing a window below keeps the same order.
            gAppActive = false;
            SendToWindow(window, WM_ACTIVATEAPP, 0, 0);
        }
        return wasVisible;
    }
    if (!object->visible) {
        object->visible = true;
        object->needsPaint = true;
        WindowShown(window, object->host, true);
    }
    // Done even for a window already visible: showing it again makes it the active one without a
    // new paint or message.
    gActive = window;
    if (!gAppActive) {
        gAppActive = true;
        SendToWindow(window, WM_ACTIVATEAPP, 1, 0);
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window) {
    const WindowObject* object = gWindows.Find(window);
    if (!object) return 0;
    // The debt stays if the procedure doesn't validate the window, and the message calls then
    // report it again.
    if (object->visible && object->needsPaint) SendToWindow(window, WM_PAINT, 0, 0);
    return 1;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!message) return 0;
    PumpInput();
    DispatchSent();
    if (FindMessage(message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)) return 1;
    PolledNothing();
    return 0;
}

// Returns once a message has arrived; a message sent meanwhile (activation)
// is handled inside the wait and counts as arrived, so the caller looks again.
// 0 when no input can ever arrive (the backend has no display).
BOOL WaitMessage() {
    for (;;) {
        PumpInput();
        const bool arrived = AnythingQueued();
        DispatchSent();
        if (arrived) return 1;
        if (!AwaitInput()) return 0;
    }
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
    if (!message) return -1;
    for (;;) {
        PumpInput();
        DispatchSent();
        // WM_QUIT gives 0, which ends the usual loop. The wait below may end without a message
        // that passes the filter, so input and sent messages are taken again each round.
        if (FindMessage(message, window, filterMin, filterMax, true)) return message->message != WM_QUIT;
        AwaitInput();
    }
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    WindowObject* object = gWindows.Find(window);
    if (!object || !paint) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = &gDeviceContext;
    paint->rcPaint = PaintArea(object->host, object->rect);
    // Settles the debt; otherwise WM_PAINT would keep coming back whenever the queue is empty.
    object->needsPaint = false;
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) { return WindowLive(window) && paint ? 1 : 0; }

// Null takes the focus away. A dead handle changes nothing and returns null, which is also the
// answer when no window had the focus.
HWND SetFocus(HWND window) {
    HWND previous = gFocus;
    if (window && !WindowLive(window)) return nullptr;
    gFocus = window;
    return previous;
}

// The executable's own icon only: no system icons, no other module, and a
// name it does not carry finds nothing.
HICON LoadIconA(HINSTANCE instance, const char* name) {
    TraceCall("LoadIconA %u", unsigned(reinterpret_cast<uintptr_t>(name)));
    return instance == GetModuleHandleA(nullptr) && name == ResourceId(ProgramIconId) ? ProgramIcon() : nullptr;
}

int32_t MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    (void)type;  // MB_OK is the only kind the program shows
    std::string lines;
    for (const char* c = text ? text : ""; *c; ++c) {
        // "a\r\nb" becomes "a\nb", while a lone CR is kept. c[1] is at worst the terminating zero.
        if (c[0] == '\r' && c[1] == '\n') continue;  // the LF that follows makes the line break
        lines += *c;
    }
    ShowMessageBox(owner, caption ? caption : "Error", lines);
    TraceCall("MessageBoxA \"%s\"", caption ? caption : "");
    return 1;  // IDOK
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = gCursor;
    gCursor = cursor;
    CursorShown(cursor);
    return previous;
}

}  // namespace plat
