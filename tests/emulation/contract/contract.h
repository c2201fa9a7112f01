// The contract of the emulating backends: one table of cases, each a run of
// seam calls with the results every emulating backend must give, run against
// each backend's own hooks (a host file per backend says how to start it
// afresh and how to see what it shows). No test framework: the same runner
// is built natively and for the browser.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/emulation/display.h"
#include "platform/platform.h"

namespace contract {

// ---- what each backend's host file defines
extern const char* const BackendName;
void Fresh();  // the backend's start state: no window, no display objects, no refused mode
void Refuse(const emulation::DisplayMode& mode);  // SetDisplayMode turns this table mode down
// After a vertical blank: the picture the viewer sees, width x height RGB
// bytes. False when the backend cannot show it here (the case then fails).
bool Shown(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);

// ---- for the cases
struct Case {
    const char* name;
    void (*run)();
};
extern const Case DisplayCases[];
extern const size_t DisplayCaseCount;
extern const Case WindowCases[];
extern const size_t WindowCaseCount;

void Failed(const char* file, int line, const char* what, long long got, long long expected);

// What the recording window procedure was sent, in order.
struct Sent {
    plat::UINT message;
    plat::WPARAM wParam;
    bool operator==(const Sent& other) const { return message == other.message && wParam == other.wParam; }
};
std::vector<Sent>& Log();
// A window of a recording class (hidden), made through the seam.
plat::HWND MakeWindow();
// Retrieves, translates and dispatches until the queue is empty; a WM_PAINT
// is validated with BeginPaint as the program does.
void Pump();
// The display through to a primary surface in mode width x height, with a
// palette of all black attached.
struct Display {
    plat::HWND window = nullptr;
    plat::LPDIRECTDRAW draw = nullptr;
    plat::LPDIRECTDRAWSURFACE primary = nullptr;
    plat::LPDIRECTDRAWPALETTE palette = nullptr;
    plat::DDSURFACEDESC description{};
};
Display OpenDisplay(uint32_t width = 320, uint32_t height = 240);
plat::DDSURFACEDESC PrimaryDescription();

}  // namespace contract

#define CHECK_IS(got, expected)                                                                            \
    do {                                                                                                   \
        const long long gotValue = static_cast<long long>(got), expectedValue = static_cast<long long>(expected); \
        if (gotValue != expectedValue) contract::Failed(__FILE__, __LINE__, #got, gotValue, expectedValue); \
    } while (0)
#define CHECK_THAT(condition) CHECK_IS(bool(condition), true)
