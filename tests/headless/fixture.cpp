/*
 * Gives each test a freshly configured backend and a window whose messages can be inspected.
 * MakeWindow empties the shared log before it creates the window, so messages sent during creation
 * stay in it. Pump then drives queued messages through the recording procedure.
 */
#include "fixture.h"

#include <gtest/gtest.h>

namespace test {

std::vector<Received>& Log() {
    static std::vector<Received> log;
    return log;
}

plat::LRESULT RecordingProcedure(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                 plat::LPARAM lParam) {
    Log().push_back({message, wParam});
    return plat::DefWindowProcA(window, message, wParam, lParam);
}

plat::HWND MakeWindow(const headless::Config& config) {
    headless::Configure(config);
    Log().clear();
    plat::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = RecordingProcedure;
    windowClass.lpszClassName = "recorder";
    EXPECT_NE(plat::RegisterClassA(&windowClass), 0);
    plat::HWND window = plat::CreateWindowExA(0, "recorder", "test", 0, 0, 0, 0, 0, nullptr, nullptr,
                                              nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    return window;
}

void Pump() {
    plat::MSG msg;
    while (plat::PeekMessageA(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        // Returns without dispatching, so the quit message does not reach the log by this path.
        if (msg.message == plat::WM_QUIT) return;
        plat::TranslateMessage(&msg);
        plat::DispatchMessageA(&msg);
    }
}

}  // namespace test
