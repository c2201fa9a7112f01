// The original system's own rules, as the web backend keeps them: result
// codes, the check of a sound format, handle checks, and the message queue
// with its order of retrieval, TranslateMessage and the default window
// procedure. Written with the shapes the headless backend uses for the same
// rules, so the two can share one implementation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

struct plat::WindowObject {
    WNDPROC procedure = nullptr;
    bool visible = false;
    bool destroyed = false;
    bool needsPaint = false;
};

namespace webhost {

// ---- result codes
constexpr plat::HRESULT DderrInvalidParams = plat::E_INVALIDARG;
constexpr plat::HRESULT DderrSurfaceBusy = static_cast<plat::HRESULT>(0x887601AE);
constexpr plat::HRESULT DderrNoExclusiveMode = static_cast<plat::HRESULT>(0x887600E1);
constexpr plat::HRESULT DderrNotLocked = static_cast<plat::HRESULT>(0x887601D8);
constexpr plat::HRESULT ClassENoAggregation = static_cast<plat::HRESULT>(0x80040110);
constexpr plat::HRESULT DserrInvalidParam = plat::E_INVALIDARG;
constexpr plat::HRESULT DserrAllocated = static_cast<plat::HRESULT>(0x8878000A);
constexpr plat::HRESULT DserrInvalidCall = static_cast<plat::HRESULT>(0x88780032);
constexpr plat::HRESULT DserrBadFormat = static_cast<plat::HRESULT>(0x88780064);
constexpr plat::HRESULT DserrNoDriver = static_cast<plat::HRESULT>(0x88780078);
constexpr plat::HRESULT ENoInterface = static_cast<plat::HRESULT>(0x80004002);

// ---- handles: an object the caller hands back must be one of ours, alive.
template <typename T, size_t N>
bool Known(T* const (&live)[N], const T* object) {
    if (object == nullptr) return false;
    for (T* candidate : live) {
        if (candidate == object) return true;
    }
    return false;
}

// ---- sound formats: PCM, 1 or 2 channels, 8 or 16 bits, sizes consistent.
bool ValidFormat(const plat::WAVEFORMATEX* format);

// ---- the message queue of the one window
// Posted messages and TranslateMessage's characters are retrieved before
// keyboard and mouse input, then WM_QUIT, then a WM_PAINT the window is owed.
// Sent messages (activation from the page) are handled inside the next
// message call, as a message sent from another thread is.
void Post(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
void Input(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
void SendLater(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
void DispatchSent();
bool Matches(const plat::MSG& msg, plat::HWND window, plat::UINT low, plat::UINT high);
bool FindMessage(plat::MSG* out, plat::HWND window, plat::UINT low, plat::UINT high, bool remove);
bool AnythingQueued();
plat::LRESULT Send(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
void Destroy(plat::HWND window);
bool Live(plat::HWND window);
plat::HWND TheWindow();
void SetTheWindow(plat::HWND window);

// Key message lParam bits.
constexpr plat::LPARAM AltHeld = plat::LPARAM{1} << 29;
constexpr plat::LPARAM KeyUpBits = static_cast<plat::LPARAM>(0xC0000000u);

}  // namespace webhost
