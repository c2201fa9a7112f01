// Small helpers of the backend's tests: a window with a recording window
// procedure, and a configuration to start from.
#pragma once

#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace test {

struct Received {
    plat::UINT message;
    plat::WPARAM wParam;
    bool operator==(const Received& other) const {
        return message == other.message && wParam == other.wParam;
    }
};

// Messages the recording procedure saw, in order.
std::vector<Received>& Log();

// Records every message and hands it to DefWindowProcA.
plat::LRESULT RecordingProcedure(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                 plat::LPARAM lParam);

// Configures the backend and makes a (hidden) window of the recording class.
plat::HWND MakeWindow(const headless::Config& config = headless::Config{});

// Retrieves, translates and dispatches until the queue is empty.
void Pump();

}  // namespace test
