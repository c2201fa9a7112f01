// The executable's options and the command line the program receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/options.h"

namespace {

// Runs ParseHostOptions over a table of command lines and compares the outcome with each row, then
// looks at how one refused mode is read and how BuildCommandLine quotes arguments. The parser gets
// fresh options and a fresh message for each row, so no row depends on another.
struct OptionCase {
    std::vector<const char*> argv;
    sdlhost::ParseResult result;
    std::string commandLine;
    bool windowed;
    size_t refused;
};

TEST(HostOptions, SplitsOwnOptionsFromTheProgramsCommandLine) {
    const OptionCase cases[] = {
        {{"vexmoor"}, sdlhost::ParseResult::Run, "\"vexmoor\"", false, 0},
        {{"vexmoor", "--", "-nos"}, sdlhost::ParseResult::Run, "\"vexmoor\" -nos", false, 0},
        {{"vexmoor", "-nos"}, sdlhost::ParseResult::Run, "\"vexmoor\" -nos", false, 0},
        {{"/opt/v/vexmoor", "--window", "-nok"}, sdlhost::ParseResult::Run,
         "\"/opt/v/vexmoor\" -nok", true, 0},
        {{"vexmoor", "--refuse", "320x240x8", "--window"}, sdlhost::ParseResult::Run,
         "\"vexmoor\"", true, 1},
        {{"vexmoor", "--refuse=640X480X8", "--refuse", "320x240x8"}, sdlhost::ParseResult::Run,
         "\"vexmoor\"", false, 2},
        // After "--" even the executable's own option names are the program's.
        {{"vexmoor", "--", "--window", "-h"}, sdlhost::ParseResult::Run,
         "\"vexmoor\" --window -h", false, 0},
        {{"vexmoor", "-nos", "two words"}, sdlhost::ParseResult::Run,
         "\"vexmoor\" -nos \"two words\"", false, 0},
        {{"vexmoor", "--help"}, sdlhost::ParseResult::Usage, "", false, 0},
        {{"vexmoor", "--fullscreen"}, sdlhost::ParseResult::Error, "", false, 0},
        {{"vexmoor", "--refuse"}, sdlhost::ParseResult::Error, "", false, 0},
        {{"vexmoor", "--refuse", "320x240"}, sdlhost::ParseResult::Error, "", false, 0},
        {{"vexmoor", "--refuse", "320x240x8x1"}, sdlhost::ParseResult::Error, "", false, 0},
    };
    for (const OptionCase& c : cases) {
        sdlhost::HostOptions options;
        std::string message;
        // The lists have no closing null pointer, unlike main's argv, so the count is the only end
        // the parser is given.
        sdlhost::ParseResult result = sdlhost::ParseHostOptions(
            static_cast<int>(c.argv.size()), c.argv.data(), options, message);
        std::string label = c.argv.size() > 1 ? c.argv[1] : "(none)";
        EXPECT_EQ(result, c.result) << label;
        // Only an error must explain itself; the usage result is not held to a message.
        if (result == sdlhost::ParseResult::Error) EXPECT_FALSE(message.empty()) << label;
        // The remaining columns are compared for Run alone, so in Usage and Error rows they are
        // just fillers.
        if (result != sdlhost::ParseResult::Run) continue;
        EXPECT_EQ(options.commandLine, c.commandLine) << label;
        EXPECT_EQ(options.windowed, c.windowed) << label;
        EXPECT_EQ(options.refused.size(), c.refused) << label;
    }
}

TEST(HostOptions, RefusedModeIsReadAsWidthHeightBits) {
    const char* argv[] = {"vexmoor", "--refuse", "320x240x8"};
    sdlhost::HostOptions options;
    std::string message;
    ASSERT_EQ(sdlhost::ParseHostOptions(3, argv, options, message), sdlhost::ParseResult::Run);
    ASSERT_EQ(options.refused.size(), 1u);
    EXPECT_EQ(options.refused[0].width, 320u);
    EXPECT_EQ(options.refused[0].height, 240u);
    EXPECT_EQ(options.refused[0].bits, 8u);
}

TEST(CommandLine, QuotesArgumentsTheWayTheCRuntimeSplitsThem) {
    // The program name has its own rule: the C runtime reads it up to the next quote and knows no
    // escapes there, so an inner quote is dropped.
    EXPECT_EQ(sdlhost::BuildCommandLine("a\"b", {}), "\"ab\"");
    // Without its quotes an empty argument would vanish from the line.
    EXPECT_EQ(sdlhost::BuildCommandLine("v", {""}), "\"v\" \"\"");
    EXPECT_EQ(sdlhost::BuildCommandLine("v", {"say \"hi\""}), "\"v\" \"say \\\"hi\\\"\"");
    // Backslashes are doubled only before a quote. The one after dir stays single, while the last
    // stands before the closing quote and would otherwise escape it.
    EXPECT_EQ(sdlhost::BuildCommandLine("v", {"dir\\ x\\"}), "\"v\" \"dir\\ x\\\\\"");
}

}  // namespace
