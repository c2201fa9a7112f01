// The window manager's state as the emulating backends offer it: window
// classes (names compared without regard to case), windows by handle,
// showing, painting, activation, focus and the cursor, and the key and
// button messages input becomes. The queue is messages.h; this file defines
// the hooks messages.h asks for except PointerPosition.
//
// Messages the window manager sends by itself:
// - ShowWindow that shows a window while the application is inactive sends
//   WM_ACTIVATEAPP 1 (a shown top-most window is activated); ShowWindow
//   SW_HIDE of the last visible window of an active application sends
//   WM_ACTIVATEAPP 0 (activation goes to someone else).
// - A shown window needs painting: UpdateWindow sends WM_PAINT at once, and
//   PeekMessageA / GetMessageA return WM_PAINT when nothing else is queued,
//   until BeginPaint (or DefWindowProcA of WM_PAINT) validates it.
// - Activation changes from outside (NoteActivation) are sent, so they reach
//   the window procedure inside the next message call.
// Nothing else: no WM_CREATE, WM_SIZE, WM_SETFOCUS or non-client messages.
// A destroyed window is freed; its handle is never given out again.
//
// Single-threaded, like the queue: the program's thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace emulation {

// ---- what the backend supplies
// Each backend defines all of these; those a backend has no use for it
// takes from a file of defaults/ that it names (a missing one is a link
// error, and so is one defined twice).
// A window of windowClass is being made: the backend's own part of it (a
// native window) goes in *host. False refuses it (CreateWindowExA fails).
bool WindowMade(plat::HWND window, const plat::WNDCLASSA& windowClass, const char* title, void** host);
void WindowShown(plat::HWND window, void* host, bool shown);
void WindowGone(plat::HWND window, void* host);  // destroyed: the backend lets its part go
// The area BeginPaint reports; made is the window's rectangle from CreateWindowExA.
plat::RECT PaintArea(void* host, const plat::RECT& made);
void CursorShown(plat::HCURSOR cursor);  // null hides the pointer
// The host's picture of the executable's one icon (LoadIconA of its id), or
// null when the host cannot make one.
plat::HICON ProgramIcon();
// MessageBoxA: shows the box (the program shows MB_OK boxes only) and
// returns once it is closed. The text's line ends are plain '\n', the
// caption "Error" when the program gave none, as Windows titles it.
void ShowMessageBox(plat::HWND owner, const char* caption, const std::string& text);
// The message calls: PeekMessageA, GetMessageA and WaitMessage first take
// what input has arrived (PumpInput), hand out sent messages, then look in
// the queue.
void PumpInput();
void PolledNothing();  // an empty PeekMessageA: what a poll costs
// GetMessageA or WaitMessage with nothing queued: wait until input may have
// come (a sent message is handed out by the caller). False when none ever can.
bool AwaitInput();

// ---- for the backend's input and display
plat::HWND InputWindow();  // where keys and buttons go: the focus window, else the active one
// A button or the close box, posted to InputWindow(); false when there is none.
bool PostToInputWindow(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
void* WindowHost(plat::HWND window);  // null for a handle that is not a live window
bool ApplicationActive();
// The display server's activation changed (focus, visibility): sent to the
// active window when it changes what the last WM_ACTIVATEAPP said (true).
bool NoteActivation(bool active);
void OwePaint(plat::HWND window);  // the window's picture must be painted again
// A key as the keyboard driver reports it: WM_KEYDOWN/UP, or WM_SYSKEYDOWN/UP
// with Alt held and for F10; lParam with repeat count 1, the key's scan code
// (ScanCodeOf), the context bit while Alt is held (not at Alt's own
// release), the previous-state bit for repeats and releases, the transition
// bit for releases.
void PostKey(plat::HWND window, plat::WPARAM virtualKey, bool down, bool altHeld, bool repeat);
// The scan code the PC keyboard sends for a virtual key (US layout, set 1),
// 0 for a key it has none for.
uint32_t ScanCodeOf(plat::WPARAM virtualKey);
void ResetWindowManager();  // every window gone, no class, the queue empty

}  // namespace emulation
