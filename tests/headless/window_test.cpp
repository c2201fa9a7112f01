// The headless window manager's own part: scripted input as window
// messages, frame by frame, and waiting for it. What every emulating backend
// shares is the contract's (tests/emulation/contract).
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using namespace plat;
using test::Log;
using test::Received;

constexpr UINT WmChar = 0x0102;

// Only the script differs from a default Config, so tests that use this share every other setting.
// The first field of an event is its frame, counted from 1.
headless::Config WithScript(std::vector<headless::ScriptEvent> events) {
    headless::Config config;
    config.script = std::move(events);
    return config;
}

TEST(Window, ScriptedInputArrivesAsTheMessagesWindowsSends) {
    // A key that types something sends its character between down and up; Pause types nothing, so
    // its row has two messages. Key 0x41 arrives as 'a', not 'A', because no Shift is held. A
    // button message carries the buttons still held, hence 1 or 2 on the press and 0 on the
    // release.
    const struct {
        headless::EventKind kind;
        uint32_t value;
        std::vector<Received> expected;
    } cases[] = {
        {headless::EventKind::Esc, 0, {{WM_KEYDOWN, VK_ESCAPE}, {WmChar, 0x1B}, {WM_KEYUP, VK_ESCAPE}}},
        {headless::EventKind::Space, 0, {{WM_KEYDOWN, VK_SPACE}, {WmChar, ' '}, {WM_KEYUP, VK_SPACE}}},
        {headless::EventKind::Pause, 0, {{WM_KEYDOWN, VK_PAUSE}, {WM_KEYUP, VK_PAUSE}}},
        {headless::EventKind::Key, 0x41, {{WM_KEYDOWN, 0x41}, {WmChar, 'a'}, {WM_KEYUP, 0x41}}},
        {headless::EventKind::LButton, 0, {{WM_LBUTTONDOWN, 1}, {WM_LBUTTONUP, 0}}},
        {headless::EventKind::RButton, 0, {{WM_RBUTTONDOWN, 2}, {WM_RBUTTONUP, 0}}},
        {headless::EventKind::Deactivate, 0, {{WM_ACTIVATEAPP, 0}}},
    };
    for (const auto& c : cases) {
        HWND window = test::MakeWindow(WithScript({{1, c.kind, c.value, 1}}));
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        // Creating and showing the window may log messages of their own; clearing here leaves only
        // what the script causes.
        Log().clear();
        test::Pump();
        EXPECT_EQ(Log(), c.expected) << "event " << int(c.kind);
    }
}

// An event for frame 3 is due after 3 - 1 = 2 presented frames. Frame 1 is therefore due before
// anything is presented, which is why the other tests can pump at once.
TEST(Window, EventsOfFrameNComeOnceNMinusOneFramesArePresented) {
    HWND window = test::MakeWindow(WithScript({{3, headless::EventKind::LButton, 0, 1}}));
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    Log().clear();
    // Each turn pumps before it presents, so the log is checked with 0 and then 1 frame presented,
    // and the loop leaves with 2.
    for (int presented = 0; presented < 2; ++presented) {
        test::Pump();
        EXPECT_TRUE(Log().empty()) << "after " << presented << " frames";
        NoteFramePresented();
    }
    test::Pump();
    EXPECT_EQ(Log().size(), 2u);
}

TEST(Window, AltF4GoesThroughTheDefaultProcedureToWmDestroy) {
    HWND window = test::MakeWindow(WithScript({{1, headless::EventKind::AltF4, 0, 1}}));
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    Log().clear();
    test::Pump();
    // One keystroke sets off the whole chain: the default handling of Alt+F4 asks for SC_CLOSE,
    // that brings WM_CLOSE, and the default answer to WM_CLOSE destroys the window. No key release
    // follows in the log.
    EXPECT_EQ(Log(), (std::vector<Received>{{WM_SYSKEYDOWN, VK_MENU},
                                            {WM_SYSKEYDOWN, VK_F4},
                                            {WM_SYSCOMMAND, SC_CLOSE},
                                            {WM_CLOSE, 0},
                                            {WM_DESTROY, 0}}));
    // ShowWindow returns nonzero for a window that was visible, as this one was, so 0 tells that
    // the handle no longer names it.
    EXPECT_EQ(ShowWindow(window, SW_SHOWNORMAL), 0) << "the window is gone";
}

TEST(Window, ActivationIsSentInsideTheNextMessageCall) {
    HWND window = test::MakeWindow(WithScript({{1, headless::EventKind::Deactivate, 0, 1},
                                               {1, headless::EventKind::Activate, 0, 2}}));
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    Log().clear();
    MSG msg;
    // Both activations reach the window procedure during this call, yet it returns 0: they are
    // sent, not queued, so even PM_NOREMOVE delivers them.
    EXPECT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), 0) << "nothing is posted";
    EXPECT_EQ(Log(), (std::vector<Received>{{WM_ACTIVATEAPP, 0}, {WM_ACTIVATEAPP, 1}}));
}

// While the program waits, a later frame's events come after the vertical
// blanks of the frames in between.
TEST(Window, WaitMessageMovesToTheNextScriptedFrame) {
    HWND window = test::MakeWindow(WithScript({{1, headless::EventKind::Deactivate, 0, 1},
                                               {11, headless::EventKind::Activate, 0, 2}}));
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    // Uses up the deactivation of frame 1, so that the wait below has only frame 11 ahead of it.
    test::Pump();
    Log().clear();
    const uint64_t start = headless::NowMicros();
    WaitMessage();
    EXPECT_EQ(Log(), (std::vector<Received>{{WM_ACTIVATEAPP, 1}}));
    const uint64_t waited = headless::NowMicros() - start;
    // From frame 1 to frame 11 are 10 blanks of 1/60 s, or 166666.67 microseconds. Whole
    // microseconds can land on either side of that.
    EXPECT_GE(waited, 166666u);
    EXPECT_LE(waited, 166667u);
}

TEST(Window, WaitingWithNoScriptLeftEndsTheRun) {
    // The threadsafe style starts the test program afresh for the child, which then runs this test
    // from its beginning.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::MakeWindow();
            WaitMessage();
        },
        testing::ExitedWithCode(headless::ExitStuck), "the script has no more events");
}

TEST(Window, QuitComesAfterThePostedMessages) {
    HWND window = test::MakeWindow(WithScript({{1, headless::EventKind::Quit, 42, 1},
                                               {1, headless::EventKind::LButton, 0, 2}}));
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG msg;
    // Quit stands first in the script but comes out last, since WM_QUIT waits until the queue is
    // empty. GetMessageA returns 0 for it alone here, and wParam holds the exit code from the
    // script.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_LBUTTONUP);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 42u);
}

TEST(Window, MessageBoxPrintsCaptionThenTextAndReturnsOk) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(MessageBoxA(nullptr, "one\r\n\r\ntwo\r\n", "Caption", MB_OK), 1);
    EXPECT_EQ(MessageBoxA(nullptr, "FATAL: NO.", "** BOX**", MB_OK), 1);
    // Each "\r\n" prints as a single "\n". The first text already ends its line and gets no second
    // break, while "FATAL: NO." has none and is given one.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Caption\none\n\ntwo\n** BOX**\nFATAL: NO.\n");
}

}  // namespace
