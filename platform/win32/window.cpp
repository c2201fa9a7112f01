// Window manager and GDI calls, with the translation of their records.
#include "platform/win32/native.h"

namespace {

// A seam window procedure is a plain C++ function; the system wants a
// CALLBACK one. Each registered class takes one slot of this table and a
// native procedure made for that slot, which calls the seam procedure kept
// there. The program registers one class.
constexpr int WindowProcSlots = 4;
// Entries are filled from index 0 upward and never moved or cleared. Each native procedure has its
// slot number compiled in, so moving an entry would send a registered class's messages to the
// wrong procedure.
plat::WNDPROC WindowProcs[WindowProcSlots] = {};
int WindowProcsUsed = 0;  // slots taken, 0..WindowProcSlots

// The slot is a template argument because the system passes no class-specific pointer to a window
// procedure. The table is read on each call, so the entry must be set before the class can receive
// a message.
template <int Slot>
LRESULT CALLBACK WindowTrampoline(::HWND window, ::UINT message, ::WPARAM wParam,
                                  ::LPARAM lParam) {
    return WindowProcs[Slot](win32::Seam(window), message, wParam, lParam);
}

// The native procedure for each slot, by slot number.
const ::WNDPROC NativeWindowProcs[] = {
    WindowTrampoline<0>,  // 0
    WindowTrampoline<1>,  // 1
    WindowTrampoline<2>,  // 2
    WindowTrampoline<3>,  // 3
};
// Raising WindowProcSlots without adding a trampoline stops the build here, instead of letting
// RegisterClassA index past this array.
static_assert(sizeof(NativeWindowProcs) / sizeof(NativeWindowProcs[0]) == WindowProcSlots,
              "one native procedure per slot");

// The slot of a seam procedure, claiming a new one the first time; -1 when
// the table is full.
int WindowProcSlot(plat::WNDPROC procedure) {
    // A procedure already in the table keeps its slot, so several classes can share one procedure
    // without using up the table.
    for (int slot = 0; slot < WindowProcsUsed; ++slot) {
        if (WindowProcs[slot] == procedure) return slot;
    }
    // With four different procedures stored, a fifth gets -1 and the table stays as it is.
    if (WindowProcsUsed == WindowProcSlots) return -1;
    WindowProcs[WindowProcsUsed] = procedure;
    // Returns the index before the increment: the first procedure gets slot 0 and leaves the count
    // at 1.
    return WindowProcsUsed++;
}

::MSG NativeMessage(const plat::MSG& message) {
    ::MSG native = {};
    native.hwnd = win32::Native(message.hwnd);
    native.message = message.message;
    native.wParam = message.wParam;
    native.lParam = message.lParam;
    native.time = message.time;
    native.pt.x = message.pt.x;
    native.pt.y = message.pt.y;
    return native;
}

// The reverse of NativeMessage. Copying by field name means the two records need not share a
// layout.
void CopyMessage(const ::MSG& native, plat::MSG* message) {
    message->hwnd = win32::Seam(native.hwnd);
    message->message = native.message;
    message->wParam = native.wParam;
    message->lParam = native.lParam;
    message->time = native.time;
    message->pt.x = native.pt.x;
    message->pt.y = native.pt.y;
}

// The native paint record of the one paint in progress: BeginPaint fills it,
// EndPaint hands it back. WM_PAINT handlers do not nest.
::PAINTSTRUCT NativePaint = {};

}  // namespace

plat::HICON plat::LoadIconA(HINSTANCE instance, const char* name) {
    return ::LoadIconA(win32::NativeInstance(instance), name);
}

plat::HGDIOBJ plat::GetStockObject(int32_t object) { return ::GetStockObject(object); }

// Zero means failure on every path, as it does for the native call.
plat::ATOM plat::RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr) return 0;
    // The slot is claimed before the native registration. If that fails, the slot stays taken, but
    // a retry with the same procedure finds it again.
    const int slot = WindowProcSlot(windowClass->lpfnWndProc);
    if (slot < 0) return 0;
    ::WNDCLASSA native = {};
    native.style = windowClass->style;
    // The system gets the slot's trampoline, and the seam procedure is reached only through
    // WindowProcs.
    native.lpfnWndProc = NativeWindowProcs[slot];
    native.cbClsExtra = windowClass->cbClsExtra;
    native.cbWndExtra = windowClass->cbWndExtra;
    native.hInstance = win32::NativeInstance(windowClass->hInstance);
    native.hIcon = static_cast<::HICON>(windowClass->hIcon);
    native.hCursor = static_cast<::HCURSOR>(windowClass->hCursor);
    native.hbrBackground = static_cast<::HBRUSH>(windowClass->hbrBackground);
    native.lpszMenuName = windowClass->lpszMenuName;
    native.lpszClassName = windowClass->lpszClassName;
    return ::RegisterClassA(&native);
}

// The system sends messages such as WM_CREATE before this call returns, so the seam procedure runs
// before the caller has the window handle. The class must therefore be registered through
// RegisterClassA first.
plat::HWND plat::CreateWindowExA(DWORD exStyle, const char* className, const char* windowName,
                                 DWORD style, int32_t x, int32_t y, int32_t width, int32_t height,
                                 HWND parent, HMENU menu, HINSTANCE instance, void* parameter) {
    return win32::Seam(::CreateWindowExA(exStyle, className, windowName, style, x, y, width,
                                         height, win32::Native(parent),
                                         static_cast<::HMENU>(menu),
                                         win32::NativeInstance(instance), parameter));
}

plat::BOOL plat::ShowWindow(HWND window, int32_t command) {
    return ::ShowWindow(win32::Native(window), command);
}

// The system sends WM_PAINT straight to the window procedure if there is an area to update, so
// painting can happen inside this call.
plat::BOOL plat::UpdateWindow(HWND window) { return ::UpdateWindow(win32::Native(window)); }

plat::BOOL plat::PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax,
                              UINT removeFlags) {
    ::MSG native = {};
    const ::BOOL found =
        ::PeekMessageA(&native, win32::Native(window), filterMin, filterMax, removeFlags);
    // With no message waiting, the caller's record keeps its old contents, so the result must be
    // checked before the record is used.
    if (found) CopyMessage(native, message);
    return found;
}

plat::BOOL plat::GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
    ::MSG native = {};
    const ::BOOL result = ::GetMessageA(&native, win32::Native(window), filterMin, filterMax);
    // The result has three cases: nonzero for a message, 0 for WM_QUIT and -1 for an error.
    // WM_QUIT is copied too, because its wParam carries the exit code.
    if (result != -1) CopyMessage(native, message);
    return result;
}

plat::BOOL plat::TranslateMessage(const MSG* message) {
    const ::MSG native = NativeMessage(*message);
    return ::TranslateMessage(&native);
}

// The native call leads back into WindowTrampoline, and the result is what the seam procedure
// returned.
plat::LRESULT plat::DispatchMessageA(const MSG* message) {
    const ::MSG native = NativeMessage(*message);
    return ::DispatchMessageA(&native);
}

plat::BOOL plat::WaitMessage() { return ::WaitMessage(); }

plat::LRESULT plat::DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcA(win32::Native(window), message, wParam, lParam);
}

// The reserved bytes of the native record are not copied out; they stay in NativePaint until
// EndPaint.
plat::HDC plat::BeginPaint(HWND window, PAINTSTRUCT* paint) {
    const ::HDC context = ::BeginPaint(win32::Native(window), &NativePaint);
    paint->hdc = NativePaint.hdc;
    paint->fErase = NativePaint.fErase;
    paint->rcPaint.left = NativePaint.rcPaint.left;
    paint->rcPaint.top = NativePaint.rcPaint.top;
    paint->rcPaint.right = NativePaint.rcPaint.right;
    paint->rcPaint.bottom = NativePaint.rcPaint.bottom;
    paint->fRestore = NativePaint.fRestore;
    paint->fIncUpdate = NativePaint.fIncUpdate;
    return context;
}

plat::BOOL plat::EndPaint(HWND window, const PAINTSTRUCT* paint) {
    // Only the device context is taken from the caller's record. The other fields come from the
    // preceding BeginPaint, so the two calls must be paired.
    NativePaint.hdc = static_cast<::HDC>(paint->hdc);
    return ::EndPaint(win32::Native(window), &NativePaint);
}

plat::HWND plat::SetFocus(HWND window) { return win32::Seam(::SetFocus(win32::Native(window))); }

plat::HCURSOR plat::SetCursor(HCURSOR cursor) {
    return ::SetCursor(static_cast<::HCURSOR>(cursor));
}

// The box runs its own message loop, so the window procedure can be called before this returns.
int32_t plat::MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    return ::MessageBoxA(win32::Native(owner), text, caption, type);
}
