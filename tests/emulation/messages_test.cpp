// The shared queue: retrieval order, filters, TranslateMessage and the
// default window procedure.
#include <gtest/gtest.h>

#include "platform/emulation/messages.h"
#include "tests/emulation/host.h"

namespace {

using namespace plat;
using host::First;
using host::Second;

constexpr UINT WmSysChar = 0x0106;
// Bit 29 of a key message's lParam is the context code, set while Alt is held down.
constexpr LPARAM AltHeld = LPARAM{1} << 29;
constexpr WPARAM VkShift = 0x10, VkF10 = 0x79;

class Messages : public ::testing::Test {
  protected:
    void SetUp() override { host::Reset(); }

    // Takes every message in retrieval order (WM_PAINT validated as taken).
    std::vector<host::Sent> TakeAll(HWND window = nullptr) {
        std::vector<host::Sent> taken;
        // Sent messages go straight to the window procedure, so they show up in host::Log and not
        // in the returned list.
        emulation::DispatchSent();
        MSG message;
        while (emulation::FindMessage(&message, window, 0, 0, true)) {
            taken.push_back({message.hwnd, message.message, message.wParam});
            // A paint stays owed after it is retrieved, so without this the loop would find the
            // same WM_PAINT for ever.
            if (message.message == WM_PAINT) emulation::PaintDone(message.hwnd);
        }
        return taken;
    }
};

TEST_F(Messages, SentFirstThenPostedThenInputThenQuitThenPaint) {
    // The kinds are raised almost in reverse of the expected retrieval order, so plain arrival
    // order cannot pass. Within one kind, arrival order holds: the posted WM_SYSCOMMAND for Second
    // precedes the WM_CHAR for First, and key-down precedes key-up.
    host::PaintOwing[1] = true;
    emulation::PostQuit(7);
    emulation::PostInput(First, WM_KEYDOWN, VK_ESCAPE, 0);
    emulation::Post(Second, WM_SYSCOMMAND, SC_CLOSE + 1, 0);  // not a close: nothing follows
    emulation::PostInput(First, WM_KEYUP, VK_ESCAPE, 0);
    emulation::Post(First, WM_CHAR, VK_ESCAPE, 0);
    emulation::SendLater(Second, WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(emulation::AnythingQueued());
    const std::vector<host::Sent> taken = TakeAll();
    const std::vector<host::Sent> order = {
        {Second, WM_SYSCOMMAND, SC_CLOSE + 1}, {First, WM_CHAR, VK_ESCAPE},
        {First, WM_KEYDOWN, VK_ESCAPE},        {First, WM_KEYUP, VK_ESCAPE},
        {nullptr, WM_QUIT, 7},                 {Second, WM_PAINT, 0},
    };
    EXPECT_EQ(taken, order);
    ASSERT_EQ(host::Log.size(), 1u) << "the sent message reached the procedure, never the queue";
    EXPECT_EQ(host::Log[0], (host::Sent{Second, WM_ACTIVATEAPP, 1}));
    EXPECT_FALSE(emulation::AnythingQueued());
}

TEST_F(Messages, FiltersByWindowAndRangeAndKeepsWhatPeekingLeaves) {
    emulation::PostQuit(0);
    emulation::PostInput(First, WM_KEYDOWN, 'A', 0);
    emulation::PostInput(Second, WM_LBUTTONUP, 0, 0);
    MSG message;
    // Without removal the WM_LBUTTONUP stays queued, so the same call with removal finds it again.
    // The third call then finds nothing, although a key-down and the quit are still waiting
    // outside the range.
    ASSERT_TRUE(emulation::FindMessage(&message, nullptr, WM_LBUTTONDOWN, WM_RBUTTONUP, false));
    EXPECT_EQ(message.message, WM_LBUTTONUP);
    ASSERT_TRUE(emulation::FindMessage(&message, nullptr, WM_LBUTTONDOWN, WM_RBUTTONUP, true));
    EXPECT_FALSE(emulation::FindMessage(&message, nullptr, WM_LBUTTONDOWN, WM_RBUTTONUP, false));
    // The window filter passes over the quit, whose window is null, and leaves it queued for the
    // unfiltered walk below.
    const std::vector<host::Sent> firstOnly = TakeAll(First);
    EXPECT_EQ(firstOnly, (std::vector<host::Sent>{{First, WM_KEYDOWN, 'A'}})) << "WM_QUIT needs no window filter";
    EXPECT_EQ(TakeAll(), (std::vector<host::Sent>{{nullptr, WM_QUIT, 0}}));
}

TEST_F(Messages, QueuedMessagesCarryTheTimeAndThePointer) {
    // Set before posting, away from the 1000 that Reset gives, so a default time cannot pass; the
    // pointer is the host's fixed (3, 4).
    host::Now = 4321;
    emulation::PostInput(First, WM_LBUTTONDOWN, 1, 0);
    MSG message;
    ASSERT_TRUE(emulation::FindMessage(&message, nullptr, 0, 0, true));
    EXPECT_EQ(message.time, 4321u);
    EXPECT_EQ(message.pt.x, 3);
    EXPECT_EQ(message.pt.y, 4);
}

struct TranslateCase {
    UINT message;
    WPARAM key;
    bool shift;
    UINT posted;  // 0: nothing posted
    WPARAM character;
};

TEST_F(Messages, TranslateMessagePostsTheCharacterOfAKeyDown) {
    const TranslateCase cases[] = {
        {WM_KEYDOWN, VK_ESCAPE, false, WM_CHAR, VK_ESCAPE},
        {WM_KEYDOWN, VK_SPACE, false, WM_CHAR, ' '},
        {WM_KEYDOWN, 0x0D, false, WM_CHAR, 0x0D},
        {WM_KEYDOWN, '7', false, WM_CHAR, '7'},
        {WM_KEYDOWN, 'Q', false, WM_CHAR, 'q'},
        {WM_KEYDOWN, 'Q', true, WM_CHAR, 'Q'},
        {WM_SYSKEYDOWN, 'X', false, WmSysChar, 'x'},
        {WM_KEYDOWN, VK_PAUSE, false, 0, 0},
        {WM_SYSKEYDOWN, VK_F4, false, 0, 0},
        {WM_KEYUP, 'Q', false, 0, 0},
        {WM_SYSKEYUP, 'X', false, 0, 0},
    };
    // Each case translates one key message and checks both the return value and what was posted.
    // 'Q' gives 'q', or 'Q' with Shift held; keys without a character, such as VK_PAUSE, and key
    // releases give 0 and an empty queue.
    for (const TranslateCase& c : cases) {
        // Also has to drop the held Shift: the 'X' case right after the shifted 'Q' expects a
        // small 'x'.
        host::Reset();
        if (c.shift) {
            emulation::PostInput(First, WM_KEYDOWN, VkShift, 0);
            // Takes the Shift key-down out of the queue, so that the list compared below holds
            // only the translated character.
            TakeAll();
        }
        const MSG key{First, c.message, c.key, 0, 0, {0, 0}};
        EXPECT_EQ(TranslateMessage(&key), c.posted != 0 ? 1 : 0) << c.message << " " << c.key;
        const std::vector<host::Sent> taken = TakeAll();
        if (c.posted == 0) {
            EXPECT_TRUE(taken.empty()) << c.message << " " << c.key;
        } else {
            EXPECT_EQ(taken, (std::vector<host::Sent>{{First, c.posted, c.character}})) << c.key;
        }
    }
}

TEST_F(Messages, TheCharacterComesBeforeTheInputAfterTheKey) {
    emulation::PostInput(First, WM_KEYDOWN, 'A', 0);
    emulation::PostInput(First, WM_KEYUP, 'A', 0);
    MSG message;
    // Only the key-down is taken; the key-up is already waiting when the character is posted.
    // Posted messages are retrieved before input, so 'a' still overtakes it.
    ASSERT_TRUE(emulation::FindMessage(&message, nullptr, 0, 0, true));
    TranslateMessage(&message);
    EXPECT_EQ(TakeAll(), (std::vector<host::Sent>{{First, WM_CHAR, 'a'}, {First, WM_KEYUP, 'A'}}));
}

struct DefaultCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The message under test is not listed, because the test hands it to DefWindowProcA directly
    // and not through the logging procedure.
    std::vector<host::Sent> follows;  // what the procedure is sent, once the queue is emptied
    bool destroyed;
};

TEST_F(Messages, TheDefaultProcedureClosesOnAltF4AndSendsTheMenuCommandOnAltUp) {
    const DefaultCase cases[] = {
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, AltHeld,
         {{First, WM_SYSCOMMAND, SC_CLOSE}, {First, WM_CLOSE, 0}, {First, WM_DESTROY, 0}}, true},
        {"F4 without Alt", WM_SYSKEYDOWN, VK_F4, 0, {}, false},
        {"Alt released", WM_SYSKEYUP, VK_MENU, 0, {{First, WM_SYSCOMMAND, SC_KEYMENU}}, false},
        {"F10 released", WM_SYSKEYUP, VkF10, 0, {{First, WM_SYSCOMMAND, SC_KEYMENU}}, false},
        {"another key released", WM_SYSKEYUP, 'X', AltHeld, {}, false},
        {"close command", WM_SYSCOMMAND, SC_CLOSE, 0, {{First, WM_CLOSE, 0}, {First, WM_DESTROY, 0}}, true},
        {"close", WM_CLOSE, 0, 0, {{First, WM_DESTROY, 0}}, true},
        {"a key", WM_KEYDOWN, VK_ESCAPE, 0, {}, false},
    };
    for (const DefaultCase& c : cases) {
        host::Reset();
        EXPECT_EQ(DefWindowProcA(First, c.message, c.wParam, c.lParam), 0) << c.name;
        MSG message;
        while (emulation::FindMessage(&message, nullptr, 0, 0, true)) DispatchMessageA(&message);
        // The log gathers the whole chain. For Alt+F4, WM_SYSCOMMAND with SC_CLOSE leads to
        // WM_CLOSE, which destroys the window and so logs WM_DESTROY. F4 with bit 29 clear leaves
        // the log empty.
        EXPECT_EQ(host::Log, c.follows) << c.name;
        EXPECT_EQ(!host::Live[0], c.destroyed) << c.name;
    }
}

TEST_F(Messages, ADestroyedWindowLosesItsQueuedMessagesAndItsDefaults) {
    emulation::PostInput(First, WM_KEYDOWN, 'A', 0);
    emulation::Post(Second, WM_CHAR, 'b', 0);
    emulation::Post(First, WM_CHAR, 'a', 0);
    // The default handling of WM_CLOSE destroys First, which takes both its input and its posted
    // message out of the queue. Second's character was queued between them and has to survive.
    DefWindowProcA(First, WM_CLOSE, 0, 0);
    EXPECT_EQ(TakeAll(), (std::vector<host::Sent>{{Second, WM_CHAR, 'b'}}));
    host::Log.clear();
    EXPECT_EQ(DefWindowProcA(First, WM_SYSKEYDOWN, VK_F4, AltHeld), 0);
    EXPECT_TRUE(TakeAll().empty()) << "nothing is posted for a window that is gone";
}

TEST_F(Messages, PaintIsOwedUntilValidated) {
    host::PaintOwing[0] = true;
    MSG message;
    ASSERT_TRUE(emulation::FindMessage(&message, nullptr, 0, 0, true));
    EXPECT_EQ(message.message, WM_PAINT);
    // Retrieving with removal does not validate a paint, so it is found a second time.
    ASSERT_TRUE(emulation::FindMessage(&message, nullptr, 0, 0, true)) << "still owed";
    EXPECT_FALSE(emulation::FindMessage(&message, Second, 0, 0, false)) << "owed by the other window";
    // The default handling of WM_PAINT validates the window, which ends the owing.
    DefWindowProcA(First, WM_PAINT, 0, 0);
    EXPECT_FALSE(emulation::FindMessage(&message, nullptr, 0, 0, false));
}

}  // namespace
