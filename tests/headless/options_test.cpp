// The executable's options: what they set, and what a bad one is told.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tools/headless/options.h"

namespace {

// Runs the parser as a main function would, with a program name in front as argument 0. The
// pointers in argv refer to the strings in arguments, so the name is inserted first: inserting
// later would move the strings and leave the pointers stale. No null pointer follows the last
// argument, so the parser has to go by the count alone.
headless::ParseResult Parse(std::vector<std::string> arguments, headless::Options& options,
                            std::string& error) {
    arguments.insert(arguments.begin(), "vexmoor-headless");
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return headless::ParseOptions(int(argv.size()), argv.data(), options, error);
}

// After an unknown name the test is marked as failed but goes on with index 0, so the failure text
// with the name is the one to read first.
uint32_t StepIndex(const std::string& name) {
    const auto& names = headless::FaultStepNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return uint32_t(i);
    }
    ADD_FAILURE() << "no step " << name;
    return 0;
}

TEST(Options, TheProgramsCommandLine) {
    // Without --cmdline the result is the quoted program name followed by whatever comes after the
    // double dash. Those words are passed on unread, so the second --frames needs no value.
    // --cmdline replaces the whole string, program name included, and is kept as typed: its two
    // spaces survive, and an empty value gives an empty command line.
    const struct {
        std::vector<std::string> arguments;
        const char* commandLine;
    } cases[] = {
        {{}, "\"vexmoor.exe\""},
        {{"--", "-nos"}, "\"vexmoor.exe\" -nos"},
        {{"--frames", "3", "--", "-h", "--frames"}, "\"vexmoor.exe\" -h --frames"},
        {{"--"}, "\"vexmoor.exe\""},
        {{"--cmdline", "vexmoor.exe  -nos"}, "vexmoor.exe  -nos"},
        {{"--cmdline", ""}, ""},
    };
    for (const auto& c : cases) {
        headless::Options options;
        std::string error;
        // Stops at the first case that does not parse, since comparing a half-filled configuration
        // would add nothing.
        ASSERT_EQ(Parse(c.arguments, options, error), headless::ParseResult::Run) << error;
        EXPECT_EQ(options.config.commandLine, c.commandLine);
    }
}

TEST(Options, ValuesLandInTheConfiguration) {
    headless::Options options;
    std::string error;
    // One command line sets many options together, so a value landing in the wrong field shows up.
    // --keep is accepted here because --png is given as well. The clock start is 296 ms short of
    // the point where a 32-bit millisecond counter wraps to 0, so it also needs the full unsigned
    // range.
    ASSERT_EQ(Parse({"--frames", "7", "--seconds", "2.5", "--refresh", "1000", "--refuse", "320x240x8",
                     "--refuse", "640x480x8", "--png", "/tmp", "--keep", "1,60,600", "--nosound-device",
                     "--clock-start", "4294967000", "--counts"},
                    options, error),
              headless::ParseResult::Run)
        << error;
    const headless::Config& c = options.config;
    EXPECT_EQ(c.frameLimit, 7u);
    // 2.5 seconds are held as 2500000 whole microseconds.
    EXPECT_EQ(c.timeLimitUs, 2500000u);
    EXPECT_EQ(c.refreshHz, 1000u);
    ASSERT_EQ(c.refused.size(), 2u);
    // Repeated --refuse options add up in the order given, so index 1 is the 640x480x8 mode.
    EXPECT_EQ(c.refused[1].width, 640u);
    EXPECT_EQ(options.outputs.keepFrames, (std::vector<uint32_t>{1, 60, 600}));
    EXPECT_TRUE(c.noSoundDevice);
    EXPECT_TRUE(c.counts);
    EXPECT_EQ(c.clockStartMs, 4294967000u);
}

TEST(Options, FailStepsAndWhichCall) {
    // A call of 0 stands for every call. The suffix counts differently by step: CreateEvent.0 is
    // the first call and so becomes 1, while GlobalAlloc.3 already counts from 1 and stays 3. The
    // @ form also counts from 1. A dot alone does not mark a number, as CreateSoundBuffer.primary
    // is a step name in itself and must be matched whole.
    const struct {
        const char* text;
        const char* step;
        uint32_t call;
    } cases[] = {
        {"DirectDrawCreate", "DirectDrawCreate", 0},
        {"CreateSoundBuffer.primary", "CreateSoundBuffer.primary", 0},
        {"DirectSound.SetCooperativeLevel", "DirectSound.SetCooperativeLevel", 0},
        {"CreateEvent.0", "CreateEvent", 1},
        {"CreateEvent.1", "CreateEvent", 2},
        {"GlobalAlloc.3", "GlobalAlloc", 3},
        {"Surface.Lock@2", "Surface.Lock", 2},
    };
    for (const auto& c : cases) {
        headless::Options options;
        std::string error;
        ASSERT_EQ(Parse({"--fail", c.text}, options, error), headless::ParseResult::Run) << c.text << error;
        // Checked with an assertion because the next lines read element 0.
        ASSERT_EQ(options.config.failures.size(), 1u);
        EXPECT_EQ(options.config.failures[0].step, StepIndex(c.step)) << c.text;
        EXPECT_EQ(options.config.failures[0].call, c.call) << c.text;
    }
}

TEST(Options, BadOptionsAreNamed) {
    const std::string badScript = support::TempFolder("options") + "/bad_script.txt";
    // The first line is valid, so the error has to carry line number 2 and not just the start of
    // the file.
    support::WriteFile(badScript, "1 esc\n2 jump\n");
    const std::string bigScript = support::TempFolder("options") + "/big_script.txt";
    // 16 << 20 is 16777216, the size cap, and one byte more is the smallest file that exceeds it.
    // The content is nothing but line ends, which parse as blank lines, so size is the sole reason
    // to refuse it.
    support::WriteFile(bigScript, std::string((16u << 20) + 1, '\n'));
    // A message here is the start of the expected error, so several cases leave out the range that
    // a neighbour spells out. Many values sit just past a limit: 4294967296 is one more than 32
    // bits hold, and 1000000.5 is half a second too long. 1.0000001 lies within the range but is
    // finer than a microsecond. GlobalAlloc.0 and Play@0 fail because those counts start at 1,
    // unlike CreateEvent.0. "/dev/zero" has no end, so the reader must stop at the cap by itself
    // instead of first reading to the end.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--refuse", "12x"}, "--refuse: \"12x\" is not a mode WIDTHxHEIGHTxBITS"},
        {{"--refuse", "320x240"}, "--refuse: \"320x240\" is not a mode"},
        {{"--refuse", "320x240x8x"}, "--refuse: \"320x240x8x\" is not a mode"},
        {{"--fail", "Nope"}, "--fail: \"Nope\" is not a known step (see --help)"},
        {{"--fail", "GlobalAlloc.0"}, "--fail: \"GlobalAlloc.0\" is not a known step"},
        {{"--fail", "CreateEvent.x"}, "--fail: \"CreateEvent.x\" is not a known step"},
        {{"--fail", "Play@0"}, "--fail: \"Play@0\" is not a known step"},
        {{"--fail", "play"}, "--fail: \"play\" is not a known step"},
        {{"--frames"}, "--frames: a value is missing"},
        {{"--script"}, "--script: a value is missing"},
        {{"--frames", "0"}, "--frames: \"0\" is not a frame count from 1"},
        {{"--frames", "12a"}, "--frames: \"12a\" is not a frame count"},
        {{"--seconds", "-1"}, "--seconds: \"-1\" is not a number of seconds from 0.000001 to 1000000"},
        {{"--seconds", "0"}, "--seconds: \"0\" is not a number of seconds"},
        {{"--seconds", "1000000.5"}, "--seconds: \"1000000.5\" is not a number of seconds"},
        {{"--seconds", "1.0000001"}, "--seconds: \"1.0000001\" is not a number of seconds"},
        {{"--seconds", " 1"}, "--seconds: \" 1\" is not a number of seconds"},
        {{"--frames", "4294967296"}, "--frames: \"4294967296\" is not a frame count from 1 to 4294967295"},
        {{"--frames", "+3"}, "--frames: \"+3\" is not a frame count"},
        {{"--refresh", "100001"}, "--refresh: \"100001\" is not a refresh rate from 1 to 100000 Hz"},
        {{"--clock-start", "-1"}, "--clock-start: \"-1\" is not a time in milliseconds from 0 to 4294967295"},
        {{"--poll-cost", "0"}, "--poll-cost: \"0\" is not a number of microseconds from 1 to 1000000"},
        {{"--poll-cost", "1000001"}, "--poll-cost: \"1000001\" is not a number of microseconds"},
        {{"--watchdog", "0"}, "--watchdog: \"0\" is not a number of seconds from 1 to 100000"},
        {{"--watchdog", "x"}, "--watchdog: \"x\" is not a number of seconds"},
        {{"--refuse", "640x480x99"}, "--refuse: \"640x480x99\" is not a mode"},
        {{"--raw", ""}, "--raw: the file name is empty"},
        {{"--rgb", ""}, "--rgb: the file name is empty"},
        {{"--png", ""}, "--png: the file name is empty"},
        {{"--wav", ""}, "--wav: the file name is empty"},
        {{"--trace", ""}, "--trace: the file name is empty"},
        {{"--script", ""}, "--script: the file name is empty"},
        {{"--dump-assets", ""}, "--dump-assets: the file name is empty"},
        {{"--script", support::TempFolder("options-folder")}, "--script: cannot read "},
        {{"--script", "/"}, "--script: cannot read /: Is a directory"},
        {{"--seconds", "1."}, "--seconds: \"1.\" is not a number of seconds"},
        {{"--refresh", "0"}, "--refresh: \"0\" is not a refresh rate"},
        {{"--keep", "1,,2"}, "--keep: \"1,,2\" is not a list of frame numbers"},
        {{"--png", "/tmp", "--keep", "1,"}, "--keep: \"1,\" is not a list of frame numbers"},
        {{"--keep", "3"}, "--keep: needs --png DIR"},
        {{"--bogus"}, "unknown option \"--bogus\" (see --help)"},
        {{"-nos"}, "unknown option \"-nos\""},
        {{"--script", "/nonexistent/script"}, "--script: cannot read /nonexistent/script: No such file or directory"},
        {{"--script", badScript}, badScript + ":2: unknown event \"jump\""},
        {{"--cmdline", "x", "--", "-nos"}, "--: the command line was already given by --cmdline"},
        // --name=value is --name value, with the same checks.
        {{"--frames=0"}, "--frames: \"0\" is not a frame count from 1"},
        {{"--wav="}, "--wav: the file name is empty"},
        {{"--counts=1"}, "unknown option \"--counts=1\" (--counts takes no value; see --help)"},
        {{"--help=x"}, "unknown option \"--help=x\""},
        {{"--bogus=1"}, "unknown option \"--bogus=1\" (see --help)"},
        // An option of one value given twice is refused, not silently the last.
        {{"--wav", "/tmp/a.wav", "--wav", "/tmp/b.wav"}, "--wav: given twice (only --refuse and --fail may be repeated)"},
        {{"--frames", "1", "--frames=2"}, "--frames: given twice"},
        {{"--script", badScript, "--script", badScript}, "--script: given twice"},
        {{"--cmdline", "a", "--cmdline", "b"}, "--cmdline: given twice"},
        // The script: a folder, a device that never ends, one past the size cap.
        {{"--script", "/dev/zero"}, "--script: cannot read /dev/zero: larger than 16777216 bytes"},
        {{"--script", bigScript}, "--script: cannot read " + bigScript + ": larger than 16777216 bytes"},
    };
    for (const auto& c : cases) {
        // New objects for each case, so that no value or error text is carried over from the one
        // before.
        headless::Options options;
        std::string error;
        EXPECT_EQ(Parse(c.arguments, options, error), headless::ParseResult::Error) << c.message;
        // With position 0, rfind can match at the very start alone, which makes this a test for a
        // prefix. A message that merely contains the expected text somewhere later does not pass.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

// Both spellings of a value, and the options that may come more than once.
TEST(Options, ValuesMayFollowAnEqualsSign) {
    // The two spellings are parsed into separate objects and then held against the same literal
    // values, so a mistake shared by both would still be found.
    headless::Options joined, spaced;
    std::string error;
    // The second --fail is written with a space, so this line also mixes both spellings. The
    // --cmdline argument has two equals signs, and the split must be made at the first.
    ASSERT_EQ(Parse({"--frames=7", "--seconds=2.5", "--refuse=320x240x8", "--refuse=640x480x8", "--fail=Play",
                     "--fail", "CreateThread", "--png=/tmp", "--keep=1,60", "--cmdline=vexmoor.exe -nos=1"},
                    joined, error),
              headless::ParseResult::Run)
        << error;
    ASSERT_EQ(Parse({"--frames", "7", "--seconds", "2.5", "--refuse", "320x240x8", "--refuse", "640x480x8", "--fail",
                     "Play", "--fail", "CreateThread", "--png", "/tmp", "--keep", "1,60", "--cmdline",
                     "vexmoor.exe -nos=1"},
                    spaced, error),
              headless::ParseResult::Run)
        << error;
    // Walks over pointers, which avoids copying the two Options objects into the list.
    for (const headless::Options* o : {&joined, &spaced}) {
        const headless::Config* c = &o->config;
        EXPECT_EQ(c->frameLimit, 7u);
        EXPECT_EQ(c->timeLimitUs, 2500000u);
        EXPECT_EQ(c->refused.size(), 2u);
        EXPECT_EQ(c->failures.size(), 2u);
        EXPECT_EQ(o->outputs.pngDir, "/tmp");
        EXPECT_EQ(o->outputs.keepFrames, (std::vector<uint32_t>{1, 60}));
        EXPECT_EQ(c->commandLine, "vexmoor.exe -nos=1") << "the value keeps its own '='";
    }
}

// An empty script is a script with no events; a bad line's bytes that are
// not printable are shown escaped, never sent to the terminal as they are.
TEST(Options, TheScriptFileIsReadWhole) {
    const std::string dir = support::TempFolder("options-script");
    // The nul byte case passes its length of 8 explicitly, because a string built from the literal
    // alone would end at the zero byte and lose the rest. The backslash case shows why a backslash
    // is itself escaped, as \x5C: otherwise the typed text \x41 would look the same as an escaped
    // byte. A bad byte is escaped wherever it is quoted, be it in the frame, the event or what
    // follows the event.
    const struct {
        const char* name;
        std::string text;
        bool parses;
        std::string message;  // with the file's path in front, when it does not parse
    } cases[] = {
        {"empty", "", true, ""},
        {"blank", "\n\n  \n", true, ""},
        {"no line end", "3 esc", true, ""},
        {"escape sequence", std::string("1 esc\n2 \x1b[2J\x07\n"), false, ":2: unknown event \"\\x1B[2J\\x07\""},
        {"binary frame", std::string("\x01\xff\x80 esc\n"), false, ":1: the frame \"\\x01\\xFF\\x80\" is not a number"},
        {"nul byte", std::string("1 esc\0x\n", 8), false, ":1: unknown event \"esc\\x00x\""},
        {"a backslash", "1 \\x41\n", false, ":1: unknown event \"\\x5Cx41\""},
        {"after the event", "1 esc \x1b\n", false, ":1: unexpected \"\\x1B\" after the event"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/script.txt";
        // The cases share one path, so writing must succeed each time, or the parser would read
        // the text of the case before.
        ASSERT_TRUE(support::WriteFile(path, c.text));
        headless::Options options;
        std::string error;
        const headless::ParseResult result = Parse({"--script", path}, options, error);
        if (c.parses) {
            EXPECT_EQ(result, headless::ParseResult::Run) << error;
            // The accepted texts hold one event at most, so searching for its name tells the
            // expected count: 1 for the text without a line end, 0 for the empty and the blank
            // one.
            EXPECT_EQ(options.config.script.size(), c.text.find("esc") != std::string::npos ? 1u : 0u);
        } else {
            EXPECT_EQ(result, headless::ParseResult::Error);
            EXPECT_EQ(error.rfind(path + c.message, 0), 0u) << error;
            // Covers the whole message, path included, and admits printable ASCII from 0x20 to
            // 0x7E. The loop variable is unsigned because a plain char may be signed, in which
            // case a byte such as 0xFF would be printed as a negative number.
            for (unsigned char ch : error) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "byte " << int(ch) << ": " << error;
        }
    }
}

TEST(Options, HelpListsEveryOptionAndStep) {
    headless::Options options;
    std::string error;
    // --help decides the result even after another valid option, so a caller prints the help
    // instead of starting a run.
    EXPECT_EQ(Parse({"--frames", "3", "--help"}, options, error), headless::ParseResult::Help);
    const std::string help = headless::HelpText();
    // The last two entries are numbers, not options. 124 is the exit code that the executable's
    // own tests expect when a frame or time limit ends a run.
    for (const char* option : {"--script", "--frames", "--seconds", "--refresh", "--refuse", "--fail", "--raw",
                               "--png", "--keep", "--rgb", "--wav", "--cmdline", "--dump-assets", "--trace",
                               "--counts", "--verbose", "--nosound-device", "--clock-start", "--poll-cost",
                               "--watchdog", "--help", "124", "125"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    for (const std::string& step : headless::FaultStepNames()) {
        // The two spaces before and the line end after make sure that the step ends its own line.
        // A mention such as GlobalAlloc.3 in an example would not count as listing GlobalAlloc.
        EXPECT_NE(help.find("  " + step + "\n"), std::string::npos) << step;
    }
}

TEST(Options, DumpAssetsIsItsOwnResult) {
    headless::Options options;
    std::string error;
    // The separate result tells the caller to write the data out and not to run the program. The
    // folder is passed on in dumpDir, apart from the other outputs.
    EXPECT_EQ(Parse({"--dump-assets", "/tmp/x"}, options, error), headless::ParseResult::DumpAssets);
    EXPECT_EQ(options.dumpDir, "/tmp/x");
}

}  // namespace
