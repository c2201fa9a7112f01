// The test's host for the shared window manager rules: two windows, a clock
// the test sets, and the messages each window procedure was sent.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace host {

struct Sent {
    plat::HWND window;
    plat::UINT message;
    plat::WPARAM wParam;
    bool operator==(const Sent& other) const {
        return window == other.window && message == other.message && wParam == other.wParam;
    }
};

extern plat::HWND First, Second;
extern std::vector<Sent> Log;     // what the window procedures were sent, in order
extern bool Live[2];              // windows not yet destroyed
extern bool PaintOwing[2];
extern plat::DWORD Now;           // timeGetTime

void Reset();  // both windows live, nothing owed, queue and log empty

}  // namespace host
