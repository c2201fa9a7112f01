// SDL's events as the window messages the window procedure expects: keys
// with their virtual-key codes (Alt combinations and F10 as system keys),
// mouse buttons and motion, focus as WM_ACTIVATEAPP, and closing the window
// as the close command of the system menu.
#include <SDL.h>

#include "platform/emulation/messages.h"
#include "platform/emulation/window_manager.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"

namespace sdlhost {

namespace {

struct KeyName {
    SDL_Keycode key;
    plat::WPARAM virtualKey;
};

// Keys other than letters, digits and F1..F12 that have a virtual-key code.
constexpr KeyName NamedKeys[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},      {SDLK_RETURN, 0x0D},
    {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10},   {SDLK_LCTRL, 0x11},
    {SDLK_RCTRL, 0x11},     {SDLK_LALT, 0x12},     {SDLK_RALT, 0x12},
    {SDLK_PAUSE, 0x13},     {SDLK_CAPSLOCK, 0x14}, {SDLK_ESCAPE, 0x1B},
    {SDLK_SPACE, 0x20},     {SDLK_PAGEUP, 0x21},   {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23},       {SDLK_HOME, 0x24},     {SDLK_LEFT, 0x25},
    {SDLK_UP, 0x26},        {SDLK_RIGHT, 0x27},    {SDLK_DOWN, 0x28},
    {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D}, {SDLK_DELETE, 0x2E},
    {SDLK_LGUI, 0x5B},      {SDLK_RGUI, 0x5C},     {SDLK_SCROLLLOCK, 0x91},
};
static_assert(sizeof(NamedKeys) / sizeof(NamedKeys[0]) == 27, "named key table");

// Virtual-key code of an SDL key, 0 for keys the program has no name for.
plat::WPARAM VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<plat::WPARAM>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<plat::WPARAM>(key);
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<plat::WPARAM>(0x70 + (key - SDLK_F1));
    for (const KeyName& name : NamedKeys) {
        if (name.key == key) return name.virtualKey;
    }
    return 0;
}

plat::WPARAM ButtonFlags(uint32_t buttons) {
    const SDL_Keymod mods = SDL_GetModState();
    return emulation::ButtonFlags(buttons & SDL_BUTTON_LMASK, buttons & SDL_BUTTON_RMASK, buttons & SDL_BUTTON_MMASK,
                                  mods & KMOD_SHIFT, mods & KMOD_CTRL);
}

void PostMessage(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (emulation::PostToInputWindow(message, wParam, lParam)) RecordInput(message, wParam);
}

int PostKey(const SDL_KeyboardEvent& key) {
    plat::WPARAM virtualKey = VirtualKeyOf(key.keysym.sym);
    plat::HWND window = emulation::InputWindow();
    if (virtualKey == 0 || window == nullptr) return 0;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0 || virtualKey == plat::VK_MENU;
    if (!alt && key.type == SDL_KEYDOWN && key.repeat == 0) RecordInput(plat::WM_KEYDOWN, virtualKey);
    emulation::PostKey(window, virtualKey, key.type == SDL_KEYDOWN, alt, key.repeat != 0);
    return 1;
}

int PostButton(const SDL_MouseButtonEvent& button) {
    // SDL numbers the buttons from 1: left, middle, right.
    const plat::UINT message = emulation::ButtonMessage(button.button - 1u, button.type == SDL_MOUSEBUTTONDOWN);
    if (message == 0) return 0;
    PostMessage(message, ButtonFlags(SDL_GetMouseState(nullptr, nullptr)), emulation::PointParam(button.x, button.y));
    return 1;
}

int PostWindowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            emulation::NoteActivation(true);
            return 1;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            emulation::NoteActivation(false);
            return 1;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The picture is the display's, not painted by the program: it is
            // shown again here, and the window is owed its WM_PAINT.
            RedrawScreen();
            emulation::OwePaint(MainWindow());
            return 0;
        case SDL_WINDOWEVENT_CLOSE:
            PostMessage(plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

int TranslateEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return PostKey(event.key);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return PostButton(event.button);
        case SDL_MOUSEMOTION:
            PostMessage(emulation::WM_MOUSEMOVE, ButtonFlags(event.motion.state),
                        emulation::PointParam(event.motion.x, event.motion.y));
            return 1;
        case SDL_WINDOWEVENT:
            return PostWindowEvent(event.window);
        case SDL_QUIT:
            // A request to end from outside (the session, a signal): the same
            // road as closing the window.
            PostMessage(plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
            return 1;
        default:
            return 0;
    }
}

}  // namespace sdlhost
