// The page's events as the window messages the window procedure expects:
// keys with their virtual-key codes (the browser's key codes are those
// codes), Alt combinations and F10 as system keys, mouse buttons over the
// canvas, and the page's focus and visibility as activation.
#include <emscripten/html5.h>

#include "platform/emulation/messages.h"
#include "platform/emulation/window_manager.h"
#include "platform/web/backend.h"

namespace webhost {

namespace {

using namespace plat;

constexpr const char* CanvasTarget = "#screen";

// The page reports the pointer only with its buttons: where it last
// pressed or released one over the canvas, in the canvas's pixels.
POINT Pointer = {0, 0};

// Keys whose browser action would get in the way (scrolling, focus moves,
// the menu bar): the page does not act on them.
constexpr WPARAM KeptKeys[] = {0x08, 0x09, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23,
                               0x24, 0x25, 0x26, 0x27, 0x28, emulation::VkF10};

bool Kept(WPARAM key) {
    for (WPARAM kept : KeptKeys) {
        if (kept == key) return true;
    }
    return false;
}

// Keys whose press the program has seen. A repeat or a release of any other
// key is what was held when the program started (the key that started it,
// say): it belongs to what came before, and is not passed on.
bool KeyPressed[0x100] = {};

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    WPARAM key = static_cast<WPARAM>(event->keyCode);
    if (key == 0 || key > 0xFE) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (down && !event->repeat) KeyPressed[key] = true;
    if (!KeyPressed[key]) return Kept(key) ? EM_TRUE : EM_FALSE;
    if (!down) KeyPressed[key] = false;
    HWND window = emulation::InputWindow();
    if (window != nullptr) {
        emulation::PostKey(window, key, down, event->altKey || key == VK_MENU,
                           event->repeat);
    }
    return Kept(key) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnButton(int type, const EmscriptenMouseEvent* event, void*) {
    // The page's buttons: 0 left, 1 middle, 2 right; held: 1 left, 2 right, 4 middle.
    const UINT message = emulation::ButtonMessage(event->button, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
    if (message == 0) return EM_FALSE;
    // From the canvas's shown size to its own pixels.
    double shownWidth = 0, shownHeight = 0;
    emscripten_get_element_css_size(CanvasTarget, &shownWidth, &shownHeight);
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(CanvasTarget, &width, &height);
    int32_t x = event->targetX, y = event->targetY;
    if (shownWidth > 0 && shownHeight > 0) {
        x = static_cast<int32_t>(event->targetX * width / shownWidth);
        y = static_cast<int32_t>(event->targetY * height / shownHeight);
    }
    Pointer = POINT{x, y};
    emulation::PostToInputWindow(message,
              emulation::ButtonFlags(event->buttons & 1, event->buttons & 2, event->buttons & 4, event->shiftKey,
                                     event->ctrlKey),
              emulation::PointParam(x, y));
    return EM_TRUE;
}

bool PageActive() {
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS &&
        visibility.hidden) {
        return false;
    }
    return true;
}

// A visible page is the active application: a blur (a click in the address
// bar, another window taking the keyboard) leaves the picture running; only
// a hidden page (another tab, a minimised window) is inactive.
EM_BOOL OnFocus(int, const EmscriptenFocusEvent*, void*) {
    emulation::NoteActivation(PageActive());
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    emulation::NoteActivation(!event->hidden);
    return EM_FALSE;
}

}  // namespace

void StartInput() {
    const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(page, nullptr, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(page, nullptr, EM_FALSE, OnKey);
    emscripten_set_mousedown_callback(CanvasTarget, nullptr, EM_FALSE, OnButton);
    emscripten_set_mouseup_callback(CanvasTarget, nullptr, EM_FALSE, OnButton);
    emscripten_set_focus_callback(page, nullptr, EM_FALSE, OnFocus);
    emscripten_set_blur_callback(page, nullptr, EM_FALSE, OnFocus);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
}

void StopInput() { emscripten_html5_remove_all_event_listeners(); }

}  // namespace webhost

namespace emulation {

plat::POINT PointerPosition() { return webhost::Pointer; }

}  // namespace emulation
