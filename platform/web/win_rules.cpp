// The original system's rules the backend keeps (see win_rules.h).
#include "platform/web/win_rules.h"

#include <cstring>
#include <initializer_list>

namespace webhost {

namespace {

using namespace plat;

// A queue of fixed capacity: messages past it are dropped, as a full
// message queue of the original drops input.
constexpr size_t QueueCapacity = 64;
// Slots 0 to count - 1 hold the waiting messages, oldest first. Slots from count on may hold
// leftovers and must not be read.
struct MessageQueue {
    MSG items[QueueCapacity];
    size_t count = 0;
};

MessageQueue Posted;  // PostMessage and TranslateMessage
MessageQueue Inputs;  // keyboard and mouse
MessageQueue Sent;    // sent from the page: handled inside the next message call
HWND Window = nullptr;

// Appends at the end, so queue order is arrival order. With 64 messages waiting the new one is
// lost, the older ones stay, and the caller is not told. The time is that of queueing, not of
// retrieval.
void Push(MessageQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (queue.count == QueueCapacity) return;
    MSG& msg = queue.items[queue.count++];
    msg = MSG{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
}

// Closes the gap so the rest keep their order: with count 5 and index 1, three messages move from
// slots 2-4 to 1-3. The index must be below count, or the unsigned subtraction wraps to a huge
// size.
void RemoveAt(MessageQueue& queue, size_t index) {
    std::memmove(&queue.items[index], &queue.items[index + 1],
                 (queue.count - index - 1) * sizeof(MSG));
    --queue.count;
}

void DropWindow(MessageQueue& queue, HWND window) {
    for (size_t i = 0; i < queue.count;) {
        if (queue.items[i].hwnd == window) {
            // The next message slides into slot i, so i must not advance here or that message
            // would be skipped.
            RemoveAt(queue, i);
        } else {
            ++i;
        }
    }
}

}  // namespace

bool ValidFormat(const WAVEFORMATEX* format) {
    if (format == nullptr || format->wFormatTag != WAVE_FORMAT_PCM) return false;
    if (format->nChannels != 1 && format->nChannels != 2) return false;
    if (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) return false;
    if (format->nSamplesPerSec < 100 || format->nSamplesPerSec > 200000) return false;
    // Block size must follow from the other fields: 2 channels of 16 bits give 2 * 16 / 8 = 4
    // bytes, and at 22050 samples per second the next check wants 88200 bytes per second.
    if (format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8) return false;
    return format->nAvgBytesPerSec == format->nSamplesPerSec * format->nBlockAlign;
}

HWND TheWindow() { return Window; }
void SetTheWindow(HWND window) { Window = window; }

// The pointer is compared with the current window before it is dereferenced, so a stale or foreign
// handle is never read.
bool Live(HWND window) { return window != nullptr && window == Window && !window->destroyed; }

// Calls the window procedure directly, past all queues. A dead window or a missing procedure gives
// 0.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Live(window) || window->procedure == nullptr) return 0;
    return window->procedure(window, message, wParam, lParam);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Push(Posted, window, message, wParam, lParam);
}

void Input(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Push(Inputs, window, message, wParam, lParam);
}

void SendLater(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Push(Sent, window, message, wParam, lParam);
}

void DispatchSent() {
    while (Sent.count > 0) {
        // Copied and removed before the call, because the procedure may itself queue or dispatch
        // sent messages. The loop also handles what is added meanwhile.
        const MSG msg = Sent.items[0];
        RemoveAt(Sent, 0);
        Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
}

bool Matches(const MSG& msg, HWND window, UINT low, UINT high) {
    if (window != nullptr && msg.hwnd != window) return false;
    // Two zeros mean no range filter; otherwise both ends are included.
    if (low == 0 && high == 0) return true;
    return msg.message >= low && msg.message <= high;
}

bool FindMessage(MSG* out, HWND window, UINT low, UINT high, bool remove) {
    for (MessageQueue* queue : {&Posted, &Inputs}) {
        for (size_t i = 0; i < queue->count; ++i) {
            if (!Matches(queue->items[i], window, low, high)) continue;
            *out = queue->items[i];
            if (remove) RemoveAt(*queue, i);
            return true;
        }
    }
    // WM_PAINT is never queued: it is built from the window's flags once neither queue has a
    // match, so removing it has no effect and it comes back until needsPaint is cleared.
    if (Live(Window) && Window->visible && Window->needsPaint) {
        MSG paint{};
        paint.hwnd = Window;
        paint.message = WM_PAINT;
        paint.time = timeGetTime();
        if (Matches(paint, window, low, high)) {
            *out = paint;
            return true;  // owed until BeginPaint or the default procedure
        }
    }
    return false;
}

bool AnythingQueued() {
    MSG ignored;
    return Sent.count > 0 || FindMessage(&ignored, nullptr, 0, 0, false);
}

void Destroy(HWND window) {
    if (!Live(window)) return;
    window->visible = false;
    // Must come before destroyed is set, since Send ignores a window that is not Live. The queues
    // are emptied afterwards, so messages posted by the WM_DESTROY handler go too.
    Send(window, WM_DESTROY, 0, 0);
    window->destroyed = true;
    DropWindow(Posted, window);
    DropWindow(Inputs, window);
}

}  // namespace webhost

namespace plat {

BOOL TranslateMessage(const MSG* message) {
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return 0;
    // Letter keys arrive as capitals and leave as small letters: 0x41 - 'A' + 'a' = 0x61. Other
    // unlisted keys leave typed at 0, and no character is posted.
    const WPARAM key = message->wParam;
    WPARAM typed = 0;
    if (key == VK_ESCAPE || key == VK_SPACE || key == 0x0D || key == 0x08 || key == 0x09) typed = key;
    else if (key >= '0' && key <= '9') typed = key;
    else if (key >= 'A' && key <= 'Z') typed = key - 'A' + 'a';
    if (!typed) return 0;
    constexpr UINT WmSysChar = 0x0106;
    webhost::Post(message->hwnd, message->message == WM_KEYDOWN ? WM_CHAR : WmSysChar, typed,
                  message->lParam);
    return 1;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (!message || !message->hwnd) return 0;
    return webhost::Send(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE: webhost::Destroy(window); return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off before comparing, so 0xF063 still counts as SC_CLOSE
        // (0xF060).
        if ((wParam & 0xFFF0) == SC_CLOSE) webhost::Send(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes in steps: this posted command leads to WM_CLOSE, and that to Destroy. The
        // window procedure sees each message first and can stop the chain by not passing it on.
        if (wParam == VK_F4 && (lParam & webhost::AltHeld)) webhost::Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_PAINT:
        // Settles the owed paint; otherwise FindMessage would keep returning WM_PAINT whenever the
        // queues have no match.
        if (webhost::Live(window)) window->needsPaint = false;
        return 0;
    default: return 0;
    }
}

}  // namespace plat
