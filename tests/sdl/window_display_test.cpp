// SDL's events as the window's messages, on SDL's off-screen video driver:
// keys, buttons, focus and the close box arrive as the messages the window
// procedure expects. What every emulating backend shares is the contract's
// (tests/emulation/contract).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/emulation/messages.h"
#include "platform/sdl/backend.h"

namespace {

using namespace plat;

// Pushes made-up SDL events and checks which window messages come out of them. The fixture
// registers one window class for the suite and makes a new window for each test. Messages are seen
// in two places: DispatchAll returns those taken from the queue, while the window procedure adds
// all it is given to Received, including those sent to it directly.
struct Seen {
    UINT message;
    WPARAM wParam;
};
// Global because a window procedure is a plain function with no access to the fixture. SetUp and
// TearDown clear it, so nothing carries over between tests.
std::vector<Seen> Received;

LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Received.push_back({message, wParam});
    // Recorded first, then answered here, so the default procedure never acts on the system menu
    // request. Everything else reaches it, which the closing chain depends on.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFFF) == SC_KEYMENU) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowAndDisplay : public ::testing::Test {
  protected:
    // Runs once for the suite: the video driver must be chosen before the first window, and a
    // class name can be registered only once.
    static void SetUpTestSuite() {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.lpszClassName = "TEST CLASS";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }

    void SetUp() override {
        window_ = CreateWindowExA(WS_EX_TOPMOST, "TEST CLASS", "Test", WS_POPUP | WS_SYSMENU, 0, 0,
                                  0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // Drops whatever creating the window sent, so tests see only what they cause.
        Received.clear();
    }

    void TearDown() override {
        // Through the default procedure, as Alt-F4 would.
        if (emulation::WindowLive(window_)) DefWindowProcA(window_, WM_CLOSE, 0, 0);
        Received.clear();
    }

    // Pumps and dispatches every waiting message; returns them in order.
    std::vector<Seen> DispatchAll() {
        std::vector<Seen> taken;
        MSG message;
        // Looks without removing, so that GetMessageA takes the message and its result can be
        // checked; 1 also means it was not WM_QUIT.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
            // A paint request stays pending until BeginPaint clears it, so leaving it would keep
            // this loop running. It is neither returned nor dispatched.
            if (message.message == WM_PAINT && emulation::WindowLive(window_)) {
                PAINTSTRUCT paint;
                BeginPaint(window_, &paint);  // as the program does: WM_PAINT stops
                EndPaint(window_, &paint);
                continue;
            }
            // Noted before the dispatch, since handling a message may destroy the window or send
            // further ones.
            taken.push_back({message.message, message.wParam});
            DispatchMessageA(&message);
        }
        return taken;
    }

    static void PushKey(Uint32 type, SDL_Keycode key, Uint16 mod) {
        SDL_Event event;
        // Fields not set below, such as the scan code and the repeat count, are 0.
        SDL_zero(event);
        event.type = type;
        event.key.type = type;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    static void PushButton(Uint32 type, Uint8 button) {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.button.type = type;
        event.button.button = button;
        SDL_PushEvent(&event);
    }

    static void PushWindowEvent(Uint8 what) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        SDL_PushEvent(&event);
    }

    HWND window_ = nullptr;
};

TEST_F(WindowAndDisplay, ShowingTheWindowActivatesItOnceAndOwesAPaint) {
    ShowWindow(window_, SW_SHOWNORMAL);
    // Calls the procedure for the paint at once, past the queue, so WM_PAINT is in Received before
    // anything is dispatched.
    UpdateWindow(window_);
    ASSERT_GE(Received.size(), 2u);
    EXPECT_EQ(Received[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(Received[0].wParam, 1u);
    EXPECT_EQ(Received[1].message, WM_PAINT);
    DispatchAll();
    size_t activations = 0;
    // Counts from SetUp on, so it covers both the showing and the events handled by DispatchAll.
    for (const Seen& seen : Received) activations += seen.message == WM_ACTIVATEAPP;
    EXPECT_EQ(activations, 1u);  // the display's own focus event adds none
}

TEST_F(WindowAndDisplay, KeysAndButtonsArriveAsTheProgramsMessages) {
    ShowWindow(window_, SW_SHOWNORMAL);
    DispatchAll();
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE, 0);
    PushKey(SDL_KEYUP, SDLK_ESCAPE, 0);
    PushKey(SDL_KEYDOWN, SDLK_SPACE, 0);
    PushKey(SDL_KEYDOWN, SDLK_PAUSE, 0);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    // With Alt the key arrives as a system key message. The release carries no modifier any more,
    // yet must still come as WM_SYSKEYUP.
    PushKey(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT);
    PushKey(SDL_KEYUP, SDLK_LALT, 0);
    std::vector<Seen> taken = DispatchAll();
    const Seen expected[] = {
        {WM_KEYDOWN, VK_ESCAPE},  {WM_KEYUP, VK_ESCAPE},    {WM_KEYDOWN, VK_SPACE},
        {WM_KEYDOWN, VK_PAUSE},   {WM_LBUTTONUP, 0},        {WM_RBUTTONUP, 0},
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU},
    };
    // Checked first, because the loop uses the same index for both lists.
    ASSERT_EQ(taken.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].message, expected[i].message) << i;
        // For the buttons only the message is compared; the 0 in their rows is a filler.
        if (expected[i].message != WM_LBUTTONUP && expected[i].message != WM_RBUTTONUP) {
            EXPECT_EQ(taken[i].wParam, expected[i].wParam) << i;
        }
    }
    // Releasing Alt asks for the system menu, which the procedure swallows.
    bool keyMenu = false;
    for (const Seen& seen : Received) keyMenu |= seen.message == WM_SYSCOMMAND && seen.wParam == SC_KEYMENU;
    EXPECT_TRUE(keyMenu);
}

TEST_F(WindowAndDisplay, TranslatingAKeyThatTypesPutsItsCharacterNext) {
    ShowWindow(window_, SW_SHOWNORMAL);
    DispatchAll();
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE, 0);
    PushKey(SDL_KEYUP, SDLK_ESCAPE, 0);
    PushKey(SDL_KEYDOWN, SDLK_PAUSE, 0);
    MSG message;
    std::vector<Seen> taken;
    // Removes and translates but does not dispatch, so the list shows the queue's own order.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_PAINT) {
            PAINTSTRUCT paint;
            BeginPaint(window_, &paint);
            continue;
        }
        taken.push_back({message.message, message.wParam});
        // Puts the character ahead of the key-up that was pushed earlier. That is why WM_CHAR is
        // expected at index 1, between Escape's two key messages.
        TranslateMessage(&message);
    }
    constexpr UINT WM_CHAR = 0x0102;
    ASSERT_EQ(taken.size(), 4u);  // Pause types nothing
    EXPECT_EQ(taken[0].message, WM_KEYDOWN);
    EXPECT_EQ(taken[1].message, WM_CHAR);
    EXPECT_EQ(taken[1].wParam, VK_ESCAPE);
    EXPECT_EQ(taken[2].message, WM_KEYUP);
    EXPECT_EQ(taken[3].message, WM_KEYDOWN);
    EXPECT_EQ(taken[3].wParam, VK_PAUSE);
}

// Activation is sent, as from another thread: the window procedure gets it
// inside the next message call, and the queue never returns it.
TEST_F(WindowAndDisplay, FocusChangesArriveAsActivateAppOnlyWhenTheyChangeIt) {
    ShowWindow(window_, SW_SHOWNORMAL);
    DispatchAll();
    // Forgets the activation that showing the window caused, which would otherwise be counted
    // below.
    Received.clear();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // A repeated loss changes nothing, so three events must give just two messages.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    std::vector<Seen> taken = DispatchAll();
    // The activations went straight to the procedure, so the queue had nothing to return.
    EXPECT_TRUE(taken.empty());
    ASSERT_EQ(Received.size(), 2u);
    EXPECT_EQ(Received[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(Received[0].wParam, 0u);
    EXPECT_EQ(Received[1].message, WM_ACTIVATEAPP);
    EXPECT_EQ(Received[1].wParam, 1u);
}

// Alt-F4 and closing the window both end in WM_DESTROY through the default
// procedure: system command SC_CLOSE, WM_CLOSE, WM_DESTROY.
TEST_F(WindowAndDisplay, AltF4AndClosingTheWindowDestroyIt) {
    for (int way = 0; way < 2; ++way) {
        // The first way destroys the window, so the second needs a new one, made by calling SetUp
        // by hand.
        if (!emulation::WindowLive(window_)) SetUp();
        ShowWindow(window_, SW_SHOWNORMAL);
        DispatchAll();
        Received.clear();
        if (way == 0) {
            PushKey(SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
        } else {
            PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        }
        DispatchAll();
        std::vector<UINT> chain;
        // Other messages come in between, so only the three of the closing chain are kept, in
        // their order.
        for (const Seen& seen : Received) {
            if (seen.message == WM_SYSCOMMAND || seen.message == WM_CLOSE ||
                seen.message == WM_DESTROY) {
                chain.push_back(seen.message);
            }
        }
        EXPECT_EQ(chain, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY})) << way;
        // TearDown finds the window gone and does not close it again.
        EXPECT_FALSE(emulation::WindowLive(window_)) << way;
    }
}

}  // namespace
