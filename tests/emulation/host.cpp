/*
 * Defines the window, clock, paint and pointer functions of the emulation and plat namespaces over
 * plain globals that a test sets directly. A message sent to a live window is logged by Procedure
 * and passed to DefWindowProcA, so the log also holds what the default handling sends in turn.
 * Reset has to run before each test, because both windows start out not live.
 */
#include "tests/emulation/host.h"

#include "platform/emulation/messages.h"

namespace host {

namespace {
// Only the addresses of these two bytes matter: they give two distinct handles that are not null.
char gWindows[2];
int IndexOf(plat::HWND window) {
    for (int i = 0; i < 2; ++i) {
        if (window == reinterpret_cast<plat::HWND>(&gWindows[i])) return i;
    }
    return -1;
}
}  // namespace

plat::HWND First = reinterpret_cast<plat::HWND>(&gWindows[0]);
plat::HWND Second = reinterpret_cast<plat::HWND>(&gWindows[1]);
std::vector<Sent> Log;
bool Live[2];
bool PaintOwing[2];
plat::DWORD Now;

void Reset() {
    emulation::ResetQueue();
    Log.clear();
    Live[0] = Live[1] = true;
    PaintOwing[0] = PaintOwing[1] = false;
    Now = 1000;
}

// Hands everything to the default procedure, as a program that handles
// nothing itself would.
plat::LRESULT Procedure(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    // Logged before the default handling, so messages sent from inside it land after this one.
    Log.push_back({window, message, wParam});
    return plat::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace host

namespace plat {
DWORD timeGetTime() { return host::Now; }
}  // namespace plat

namespace emulation {

bool WindowLive(plat::HWND window) {
    const int i = host::IndexOf(window);
    return i >= 0 && host::Live[i];
}

plat::LRESULT SendToWindow(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    return WindowLive(window) ? host::Procedure(window, message, wParam, lParam) : 0;
}

void DestroyWindowNow(plat::HWND window) {
    if (!WindowLive(window)) return;
    SendToWindow(window, plat::WM_DESTROY, 0, 0);
    // Cleared only after WM_DESTROY, since SendToWindow drops messages for a dead window.
    host::Live[host::IndexOf(window)] = false;
    ForgetWindowMessages(window);
}

bool PaintOwed(plat::HWND window, plat::HWND* owed) {
    for (int i = 0; i < 2; ++i) {
        const plat::HWND candidate = i == 0 ? host::First : host::Second;
        // A null window matches both; when both owe, First is reported.
        if (!host::Live[i] || !host::PaintOwing[i] || (window && window != candidate)) continue;
        *owed = candidate;
        return true;
    }
    return false;
}

void PaintDone(plat::HWND window) {
    const int i = host::IndexOf(window);
    if (i >= 0) host::PaintOwing[i] = false;
}

plat::POINT PointerPosition() { return plat::POINT{3, 4}; }

}  // namespace emulation
