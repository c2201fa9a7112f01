// Input scripts: what parses, and what each bad line is told.
#include <gtest/gtest.h>

#include "tools/headless/options.h"

namespace {

using headless::EventKind;

TEST(Script, ParsesEventsCommentsAndBlankLinesInFrameOrder) {
    const std::string text =
        "# a comment\n"
        "\n"
        "12 esc   # trailing comment\r\n"
        "  3 key:0x1b\n"
        "3 quit:7\n"
        "1 lbutton\n"
        "5 lose:surface\n";
    std::vector<headless::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(headless::ParseScript(text, "s.txt", events, error)) << error;
    // The loop below indexes expected by the number of events, so a sixth event would read past
    // the table.
    ASSERT_EQ(events.size(), 5u);
    // Events that take no argument have the value 0.
    const struct {
        uint32_t frame;
        EventKind kind;
        uint32_t value;
        uint32_t line;
    } expected[] = {
        {1, EventKind::LButton, 0, 6},
        {3, EventKind::Key, 0x1B, 4},
        {3, EventKind::Quit, 7, 5},
        {5, EventKind::LoseSurface, 0, 7},
        {12, EventKind::Esc, 0, 3},
    };
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].frame, expected[i].frame) << i;
        EXPECT_EQ(events[i].kind, expected[i].kind) << i;
        EXPECT_EQ(events[i].value, expected[i].value) << i;
        EXPECT_EQ(events[i].line, expected[i].line) << i;
    }
}

TEST(Script, EveryEventNameParses) {
    for (const char* name : {"esc", "space", "pause", "lbutton", "rbutton", "altf4", "deactivate", "activate",
                             "key:0xFF", "quit:0", "lose:surface", "lose:sound", "lose:sound:fill"}) {
        std::vector<headless::ScriptEvent> events;
        std::string error;
        EXPECT_TRUE(headless::ParseScript(std::string("1 ") + name + "\n", "s", events, error)) << name << error;
    }
}

TEST(Script, BadLinesNameTheFileAndLine) {
    // Names are matched with their case, so ESC is unknown. A key needs the 0x prefix and must fit
    // one byte without being zero, which rules out 27, 0x00 and 0x100. 99999999999 does not fit
    // the 32-bit frame number. The texts have no final line end, so the last line must be read
    // without one, and the last case counts blank and comment lines to arrive at 5.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"x esc", "s.txt:1: the frame \"x\" is not a number from 1"},
        {"0 esc", "s.txt:1: the frame \"0\" is not a number from 1"},
        {"-3 esc", "s.txt:1: the frame \"-3\" is not a number from 1"},
        {"99999999999 esc", "s.txt:1: the frame \"99999999999\" is not a number from 1"},
        {"5", "s.txt:1: an event is missing after the frame"},
        {"5 jump", "s.txt:1: unknown event \"jump\""},
        {"5 ESC", "s.txt:1: unknown event \"ESC\""},
        {"5 esc now", "s.txt:1: unexpected \"now\" after the event"},
        {"5 key:27", "s.txt:1: \"key:27\": a key is key:0xNN with NN from 01 to FF"},
        {"5 key:0x", "s.txt:1: \"key:0x\": a key is key:0xNN"},
        {"5 key:0x1G", "s.txt:1: \"key:0x1G\": a key is key:0xNN"},
        {"5 key:0x100", "s.txt:1: \"key:0x100\": a key is key:0xNN"},
        {"5 key:0x00", "s.txt:1: \"key:0x00\": a key is key:0xNN"},
        {"5 quit:", "s.txt:1: \"quit:\": quit takes an exit code, quit:N"},
        {"5 quit:-1", "s.txt:1: \"quit:-1\": quit takes an exit code"},
        {"5 lose:screen", "s.txt:1: unknown event \"lose:screen\""},
        {"\n# comment\n   \n1 esc\n7 bad", "s.txt:5: unknown event \"bad\""},
    };
    for (const auto& c : cases) {
        std::vector<headless::ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(headless::ParseScript(c.text, "s.txt", events, error)) << c.text;
        // Matches at the start alone, so a short expected text may leave out the rest of the
        // message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << "\n got: " << error;
    }
}

}  // namespace
