// The message queue of the program's thread and the default handling of
// messages, as the window manager does it: where each kind of message waits,
// the order in which they are retrieved, what TranslateMessage and
// DefWindowProcA add.
//
// Retrieval order (PeekMessageA, GetMessageA):
//   1. sent messages (SendLater) are handled first, inside the call: a
//      message sent from another thread (activation) reaches the window
//      procedure there and is never returned;
//   2. posted messages (Post: PostMessage, TranslateMessage, DefWindowProcA);
//   3. input (PostInput: keyboard, mouse, the window's close box);
//   4. WM_QUIT, when asked for without a window filter;
//   5. WM_PAINT of a window that is owed one; it stays owed until BeginPaint
//      or DefWindowProcA of WM_PAINT.
// Within each queue, first in, first out.
//
// Single-threaded: every function here is called on the program's thread
// only (the thread that made the window). No lock is taken; a backend whose
// input arrives on another thread hands it over before calling in.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace emulation {

// The input messages' codes and bits beyond the seam's, as Windows has them.
constexpr plat::WPARAM VkF10 = 0x79;
constexpr plat::UINT WM_MOUSEMOVE = 0x0200;
constexpr plat::UINT WM_MBUTTONDOWN = 0x0207;
constexpr plat::UINT WM_MBUTTONUP = 0x0208;
constexpr plat::WPARAM MK_LBUTTON = 0x01;  // a mouse message's wParam: what is held
constexpr plat::WPARAM MK_RBUTTON = 0x02;
constexpr plat::WPARAM MK_SHIFT = 0x04;
constexpr plat::WPARAM MK_CONTROL = 0x08;
constexpr plat::WPARAM MK_MBUTTON = 0x10;
constexpr plat::LPARAM ContextAlt = plat::LPARAM{1} << 29;  // a key message's context bit: Alt held
constexpr plat::LPARAM WasDown = plat::LPARAM{1} << 30;     // its previous-state bit

// A mouse message's lParam: x in the low word, y in the high word.
inline plat::LPARAM PointParam(int32_t x, int32_t y) {
    return static_cast<plat::LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}
inline plat::WPARAM ButtonFlags(bool left, bool right, bool middle, bool shift, bool control) {
    return (left ? MK_LBUTTON : 0) | (right ? MK_RBUTTON : 0) | (middle ? MK_MBUTTON : 0) | (shift ? MK_SHIFT : 0) |
           (control ? MK_CONTROL : 0);
}
// The message of a button going down or up: 0 left, 1 middle, 2 right; 0
// for any other button.
inline plat::UINT ButtonMessage(uint32_t button, bool down) {
    constexpr plat::UINT Down[3] = {plat::WM_LBUTTONDOWN, WM_MBUTTONDOWN, plat::WM_RBUTTONDOWN};
    constexpr plat::UINT Up[3] = {plat::WM_LBUTTONUP, WM_MBUTTONUP, plat::WM_RBUTTONUP};
    return button > 2 ? 0 : down ? Down[button] : Up[button];
}

// ---- what the queue asks of the window manager (window_manager.cpp), and
// PointerPosition of the backend
bool WindowLive(plat::HWND window);  // made and not yet destroyed
// Calls the window procedure of a live window; 0 for any other handle.
plat::LRESULT SendToWindow(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                           plat::LPARAM lParam);
// The default of WM_CLOSE: hides the window, sends WM_DESTROY, forgets it
// (and its queued messages, with ForgetWindowMessages).
void DestroyWindowNow(plat::HWND window);
// A visible window (window, or any when null) that is owed WM_PAINT.
bool PaintOwed(plat::HWND window, plat::HWND* owed);
void PaintDone(plat::HWND window);  // no longer owed WM_PAINT
plat::POINT PointerPosition();      // for the pt of queued messages
// plat::timeGetTime, the seam's own, stamps queued messages.

// ---- the queue
void Post(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
void PostInput(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
void SendLater(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
void PostQuit(plat::WPARAM exitCode);
void DispatchSent();  // hands every sent message to its window procedure
// The next message in retrieval order within the filter (window null: any;
// low and high 0: any message), taken from the queue when remove is set.
bool FindMessage(plat::MSG* message, plat::HWND window, plat::UINT low, plat::UINT high,
                 bool remove);
bool AnythingQueued();  // sent messages included
void ForgetWindowMessages(plat::HWND window);  // a destroyed window's posted and input messages
void ResetQueue();

// The character a key types, or 0: Esc, Space, Return, Backspace, Tab,
// digits and letters (lower case unless Shift is held or Caps Lock is on).
plat::WPARAM TypedCharacter(plat::WPARAM virtualKey, bool upper);

}  // namespace emulation
