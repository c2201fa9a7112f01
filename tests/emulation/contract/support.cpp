// What the cases share: the recording window, the pump, an open display.
#include "tests/emulation/contract/contract.h"

namespace contract {
namespace {

// Gives the cases a window that records what reaches it, a message pump, and a full-screen 8-bit
// display ready to draw on. Recording notes each message in the one shared log before the default
// procedure acts on it, so nested messages appear in the order they were sent. MakeWindow and
// OpenDisplay empty that log, so a case sees only what it causes itself.
plat::LRESULT Recording(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    Log().push_back({message, wParam});
    return plat::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

std::vector<Sent>& Log() {
    static std::vector<Sent> log;
    return log;
}

plat::HWND MakeWindow() {
    plat::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Recording;
    windowClass.lpszClassName = "Recorder";
    // A class name can be registered once, so a second window needs Fresh before it.
    CHECK_THAT(plat::RegisterClassA(&windowClass) != 0);
    plat::HWND window = plat::CreateWindowExA(plat::WS_EX_TOPMOST, "Recorder", "contract", plat::WS_POPUP, 0, 0, 640,
                                              480, nullptr, nullptr, plat::GetModuleHandleA(nullptr), nullptr);
    CHECK_THAT(window != nullptr);
    Log().clear();
    return window;
}

// Handles messages until the queue is empty or WM_QUIT is taken, which leaves any later ones
// queued.
void Pump() {
    plat::MSG message;
    while (plat::PeekMessageA(&message, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (message.message == plat::WM_QUIT) return;
        // WM_PAINT keeps coming until BeginPaint validates the window, so without this the loop
        // would not end. It is not dispatched and so never reaches the log.
        if (message.message == plat::WM_PAINT) {
            plat::PAINTSTRUCT paint;
            plat::BeginPaint(message.hwnd, &paint);
            plat::EndPaint(message.hwnd, &paint);
            continue;
        }
        plat::TranslateMessage(&message);
        plat::DispatchMessageA(&message);
    }
}

plat::DDSURFACEDESC PrimaryDescription() {
    plat::DDSURFACEDESC description{};
    description.dwSize = plat::SurfaceDescriptionSize;
    description.dwFlags = plat::DDSD_CAPS;
    description.ddsCaps.dwCaps = plat::DDSCAPS_PRIMARYSURFACE;
    return description;
}

Display OpenDisplay(uint32_t width, uint32_t height) {
    using namespace plat;
    Display d;
    d.window = MakeWindow();
    ShowWindow(d.window, SW_SHOWNORMAL);
    Pump();
    // Showing the window sent WM_ACTIVATEAPP, which is setup and not part of a case.
    Log().clear();
    CHECK_IS(DirectDrawCreate(nullptr, &d.draw, nullptr), DD_OK);
    CHECK_IS(IDirectDraw_SetCooperativeLevel(d.draw, d.window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWMODEX),
             DD_OK);
    CHECK_IS(IDirectDraw_SetDisplayMode(d.draw, width, height, 8), DD_OK);
    d.description = PrimaryDescription();
    CHECK_IS(IDirectDraw_CreateSurface(d.draw, &d.description, &d.primary, nullptr), DD_OK);
    // All 256 entries start black, so nothing shows until a case sets colours.
    PALETTEENTRY black[256] = {};
    CHECK_IS(IDirectDraw_CreatePalette(d.draw, DDPCAPS_8BIT | DDPCAPS_ALLOW256, black, &d.palette, nullptr), DD_OK);
    CHECK_IS(IDirectDrawSurface_SetPalette(d.primary, d.palette), DD_OK);
    return d;
}

}  // namespace contract
