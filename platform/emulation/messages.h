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

#include "platform/platform.h"

namespace emulation {

// ---- what the backend supplies (one definition in each backend)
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
