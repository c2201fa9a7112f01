// The window procedure's input rules, called directly as DispatchMessageA
// would call it.
#include <gtest/gtest.h>

#include "intro/intro.h"
#include "shell/mainloop.h"
#include "shell/overlay.h"
#include "shell/program.h"
#include "shell/winproc.h"

namespace {

// Sends messages straight to WindowProcedure and judges them by the global flags they change. The
// flags outlive a test, so SetUp zeroes them before each one; otherwise an exit requested in one
// test would hold back keys in the next.
class WindowProcedureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExitRequest = 0;
        NoKeys = 0;
        Paused = 0;
        AppActive = 0;
        OverlayVisible = 0;
    }
    // lParam is 0 throughout; the result is handed back for the tests that check what the
    // procedure answers.
    static plat::LRESULT Send(plat::UINT message, plat::WPARAM wParam = 0) {
        return WindowProcedure(MainWindow, message, wParam, 0);
    }
    static void Key(plat::WPARAM key) { Send(plat::WM_KEYDOWN, key); }
};

TEST_F(WindowProcedureTest, EscapeAndButtonReleasesRequestTheExit) {
    Key(plat::VK_ESCAPE);
    EXPECT_EQ(ExitRequest, 1);
    Key(plat::VK_ESCAPE);  // a second Esc is ignored
    EXPECT_EQ(ExitRequest, 1);
    // The value tells which input asked last: Esc gives 1, a left release 2, a right release 3,
    // and a release overwrites what is there.
    Send(plat::WM_LBUTTONUP);  // a release is not held back by the exit
    EXPECT_EQ(ExitRequest, 2);
    Send(plat::WM_RBUTTONUP);
    EXPECT_EQ(ExitRequest, 3);
}

TEST_F(WindowProcedureTest, ButtonPressesDoNothingOnlyReleasesCount) {
    Send(plat::WM_LBUTTONDOWN);
    Send(plat::WM_RBUTTONDOWN);
    EXPECT_EQ(ExitRequest, 0);
}

TEST_F(WindowProcedureTest, NoKeysIgnoresKeysAndButtons) {
    NoKeys = 1;
    Key(plat::VK_ESCAPE);
    Key(plat::VK_SPACE);
    Key(plat::VK_PAUSE);
    Send(plat::WM_LBUTTONUP);
    Send(plat::WM_RBUTTONUP);
    EXPECT_EQ(ExitRequest, 0);
    EXPECT_EQ(OverlayVisible, 0);
    EXPECT_EQ(Paused, 0);
}

TEST_F(WindowProcedureTest, SpaceTogglesTheOverlayUntilAnExitIsUnderWay) {
    Key(plat::VK_SPACE);
    EXPECT_EQ(OverlayVisible, 1);  // armed
    Key(plat::VK_SPACE);
    EXPECT_EQ(OverlayVisible, 0);  // hidden again before it slid in
    // Set by hand, so that only the state of the exit, and no earlier Esc, can be what stops the
    // space key.
    ExitRequest = 1;
    Key(plat::VK_SPACE);
    EXPECT_EQ(OverlayVisible, 0);
}

TEST_F(WindowProcedureTest, OtherKeysDoNothing) {
    for (plat::WPARAM key : {plat::WPARAM(0x41), plat::WPARAM(0x0D), plat::WPARAM(0x70)}) Key(key);
    EXPECT_EQ(ExitRequest, 0);
    EXPECT_EQ(OverlayVisible, 0);
}

TEST_F(WindowProcedureTest, PauseTogglesAndHoldsBackEverythingButPauseAndTheExit) {
    Key(plat::VK_PAUSE);
    EXPECT_EQ(Paused, 1);
    Key(plat::VK_SPACE);  // ignored while paused
    EXPECT_EQ(OverlayVisible, 0);
    Key(plat::VK_PAUSE);
    EXPECT_EQ(Paused, 0);
    // Pauses again so that Esc arrives in the paused state, where one key press must both clear
    // Paused and set ExitRequest.
    Key(plat::VK_PAUSE);
    Key(plat::VK_ESCAPE);  // leaves the pause and starts the exit
    EXPECT_EQ(Paused, 0);
    EXPECT_EQ(ExitRequest, 1);
    Key(plat::VK_PAUSE);  // no pausing once the exit is under way
    EXPECT_EQ(Paused, 0);
}

TEST_F(WindowProcedureTest, AButtonReleaseLeavesThePause) {
    Key(plat::VK_PAUSE);
    Send(plat::WM_RBUTTONUP);
    EXPECT_EQ(Paused, 0);
    // From 0 straight to 3: the release that ends the pause also counts as an exit request.
    EXPECT_EQ(ExitRequest, 3);
}

TEST_F(WindowProcedureTest, ActivationFollowsWParamEachTime) {
    EXPECT_EQ(Send(plat::WM_ACTIVATEAPP, 1), 0);
    EXPECT_EQ(AppActive, 1);
    // The sequence 1, 0, 1 would catch a handler that only ever set the flag or merely toggled it
    // on the first message.
    Send(plat::WM_ACTIVATEAPP, 0);
    EXPECT_EQ(AppActive, 0);
    Send(plat::WM_ACTIVATEAPP, 1);
    EXPECT_EQ(AppActive, 1);
}

TEST_F(WindowProcedureTest, TheSystemMenuNeverOpens) {
    // An answer of 0 means the message was dealt with here; default processing, which would open
    // the menu, is not reached.
    EXPECT_EQ(Send(plat::WM_SYSKEYUP, plat::VK_MENU), 0);
    EXPECT_EQ(Send(plat::WM_SYSCOMMAND, plat::SC_KEYMENU), 0);
}

}  // namespace
