// The queue of messages and the default window procedure. The seam's
// TranslateMessage, DispatchMessageA and DefWindowProcA are defined here for
// every backend that emulates the window manager.
#include "platform/emulation/messages.h"

#include <deque>

namespace emulation {

namespace {

using plat::HWND;
using plat::LPARAM;
using plat::MSG;
using plat::UINT;
using plat::WPARAM;

constexpr UINT WmSysChar = 0x0106;
constexpr WPARAM VkBack = 0x08, VkTab = 0x09, VkReturn = 0x0D, VkShift = 0x10, VkCapital = 0x14;

// Never destroyed: a program that ends from inside a window procedure runs
// the exit handlers with the queue still in use.
struct Queues {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::deque<MSG> sent;
    bool quitPosted = false;
    WPARAM quitCode = 0;
    bool shiftDown = false;  // the keyboard as of the last key message retrieved
    bool capsLock = false;
};
Queues& gQueues = *new Queues;

MSG Stamped(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, plat::timeGetTime(), PointerPosition()};
}

bool Matches(const MSG& message, HWND window, UINT low, UINT high) {
    if (window != nullptr && message.hwnd != window) return false;
    if (low == 0 && high == 0) return true;
    return message.message >= low && message.message <= high;
}

// The keyboard state follows the input as the program takes it.
void NoteKey(const MSG& message) {
    const bool down = message.message == plat::WM_KEYDOWN || message.message == plat::WM_SYSKEYDOWN;
    const bool up = message.message == plat::WM_KEYUP || message.message == plat::WM_SYSKEYUP;
    if (!down && !up) return;
    if (message.wParam == VkShift) gQueues.shiftDown = down;
    if (message.wParam == VkCapital && down && (message.lParam & WasDown) == 0) {
        gQueues.capsLock = !gQueues.capsLock;
    }
}

}  // namespace

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gQueues.posted.push_back(Stamped(window, message, wParam, lParam));
}

void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gQueues.input.push_back(Stamped(window, message, wParam, lParam));
}

void SendLater(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gQueues.sent.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
}

void PostQuit(WPARAM exitCode) {
    gQueues.quitPosted = true;
    gQueues.quitCode = exitCode;
}

void DispatchSent() {
    while (!gQueues.sent.empty()) {
        const MSG message = gQueues.sent.front();
        gQueues.sent.pop_front();
        SendToWindow(message.hwnd, message.message, message.wParam, message.lParam);
    }
}

bool FindMessage(MSG* out, HWND window, UINT low, UINT high, bool remove) {
    for (std::deque<MSG>* queue : {&gQueues.posted, &gQueues.input}) {
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            if (!Matches(*it, window, low, high)) continue;
            *out = *it;
            if (remove) {
                queue->erase(it);
                NoteKey(*out);
            }
            return true;
        }
    }
    const bool quitInRange = (low == 0 && high == 0) || (plat::WM_QUIT >= low && plat::WM_QUIT <= high);
    if (gQueues.quitPosted && window == nullptr && quitInRange) {
        *out = Stamped(nullptr, plat::WM_QUIT, gQueues.quitCode, 0);
        if (remove) gQueues.quitPosted = false;
        return true;
    }
    HWND owed = nullptr;
    if (PaintOwed(window, &owed)) {
        const MSG paint = Stamped(owed, plat::WM_PAINT, 0, 0);
        if (Matches(paint, window, low, high)) {
            *out = paint;
            return true;
        }
    }
    return false;
}

bool AnythingQueued() {
    MSG ignored;
    return !gQueues.sent.empty() || FindMessage(&ignored, nullptr, 0, 0, false);
}

void ForgetWindowMessages(HWND window) {
    for (std::deque<MSG>* queue : {&gQueues.posted, &gQueues.input}) {
        for (auto it = queue->begin(); it != queue->end();) it = it->hwnd == window ? queue->erase(it) : it + 1;
    }
}

void ResetQueue() {
    gQueues.posted.clear();
    gQueues.input.clear();
    gQueues.sent.clear();
    gQueues.quitPosted = false;
    gQueues.quitCode = 0;
    gQueues.shiftDown = false;
    gQueues.capsLock = false;
}

WPARAM TypedCharacter(WPARAM key, bool upper) {
    if (key >= 'A' && key <= 'Z') return upper ? key : key - 'A' + 'a';
    if (key >= '0' && key <= '9') return key;
    if (key == plat::VK_ESCAPE || key == plat::VK_SPACE || key == VkReturn || key == VkBack || key == VkTab) {
        return key;
    }
    return 0;
}

}  // namespace emulation

namespace plat {

// Posts WM_CHAR after WM_KEYDOWN, WM_SYSCHAR after WM_SYSKEYDOWN, of a key
// that types a character. Being posted, the character is retrieved before
// any input that follows the key.
BOOL TranslateMessage(const MSG* message) {
    if (message == nullptr) return 0;
    if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return 0;
    const bool upper = emulation::gQueues.shiftDown != emulation::gQueues.capsLock;
    const WPARAM typed = emulation::TypedCharacter(message->wParam, upper);
    if (typed == 0) return 0;
    const UINT character = message->message == WM_KEYDOWN ? WM_CHAR : emulation::WmSysChar;
    emulation::Post(message->hwnd, character, typed, message->lParam);
    return 1;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr || message->hwnd == nullptr) return 0;
    return emulation::SendToWindow(message->hwnd, message->message, message->wParam, message->lParam);
}

// Alt+F4 posts the close command; releasing Alt or F10 sends the system
// menu's command (there is no menu to open); the close command sends
// WM_CLOSE, and WM_CLOSE destroys the window. Everything else returns 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!emulation::WindowLive(window)) return 0;
    switch (message) {
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4 && (lParam & emulation::ContextAlt) != 0) {
                emulation::Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSKEYUP:
            if (wParam == VK_MENU || wParam == emulation::VkF10) {
                emulation::SendToWindow(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) emulation::SendToWindow(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_CLOSE:
            emulation::DestroyWindowNow(window);
            return 0;
        case WM_PAINT:
            emulation::PaintDone(window);
            return 0;
        default:
            return 0;
    }
}

}  // namespace plat
