// The contract of the emulating backends: one table of cases (the display,
// the window manager, DirectSound, the kernel), each a run of seam calls with
// the results every emulating backend must give, run against each backend's
// own hooks (a host file per backend says how to start it afresh, whether it
// has a sound device and how to see what it shows). No test framework: the
// same runner is built natively and for the browser.
//
// Waits use the backend's own clock: virtual time on headless (a wait moves
// it to the next notification), real time on SDL and in the browser build.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/emulation/display.h"
#include "platform/platform.h"

namespace contract {

// ---- what each backend's host file defines
extern const char* const BackendName;
// The backend's start state: no window, no display or sound objects, no
// refused mode, a sound device.
void Fresh();
void Refuse(const emulation::DisplayMode& mode);  // SetDisplayMode turns this table mode down
void SoundDevicePresent(bool present);  // the next DirectSoundCreate finds a device or none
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
extern const Case SoundCases[];
extern const size_t SoundCaseCount;
extern const Case KernelCases[];
extern const size_t KernelCaseCount;
// The backend's own cases, run after the table (none: null and 0).
extern const Case* const BackendCases;
extern const size_t BackendCaseCount;

constexpr plat::DWORD Patience = 3000;  // ms: the longest a notification may take
plat::HWND const SomeWindow = reinterpret_cast<plat::HWND>(uintptr_t{0x1000});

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
