// The executable's options: what they set, and what a bad one is told.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/headless/headless.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

headless::ParseResult Parse(std::vector<std::string> arguments, headless::Options& options,
                            std::string& error) {
    arguments.insert(arguments.begin(), "vexmoor-headless");
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    return headless::ParseOptions(int(argv.size()), argv.data(), options, error);
}

uint32_t StepIndex(const std::string& name) {
    const auto& names = headless::FaultStepNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return uint32_t(i);
    }
    ADD_FAILURE() << "no step " << name;
    return 0;
}

TEST(Options, TheProgramsCommandLine) {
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
        ASSERT_EQ(Parse(c.arguments, options, error), headless::ParseResult::Run) << error;
        EXPECT_EQ(options.config.commandLine, c.commandLine);
    }
}

TEST(Options, ValuesLandInTheConfiguration) {
    headless::Options options;
    std::string error;
    ASSERT_EQ(Parse({"--frames", "7", "--seconds", "2.5", "--refresh", "1000", "--refuse", "320x240x8",
                     "--refuse", "640x480x8", "--png", "/tmp", "--keep", "1,60,600", "--nosound-device",
                     "--clock-start", "4294967000", "--counts"},
                    options, error),
              headless::ParseResult::Run)
        << error;
    const headless::Config& c = options.config;
    EXPECT_EQ(c.frameLimit, 7u);
    EXPECT_EQ(c.timeLimitUs, 2500000u);
    EXPECT_EQ(c.refreshHz, 1000u);
    ASSERT_EQ(c.refused.size(), 2u);
    EXPECT_EQ(c.refused[1].width, 640u);
    EXPECT_EQ(c.keepFrames, (std::vector<uint32_t>{1, 60, 600}));
    EXPECT_TRUE(c.noSoundDevice);
    EXPECT_TRUE(c.counts);
    EXPECT_EQ(c.clockStartMs, 4294967000u);
}

TEST(Options, FailStepsAndWhichCall) {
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
        ASSERT_EQ(options.config.failures.size(), 1u);
        EXPECT_EQ(options.config.failures[0].step, StepIndex(c.step)) << c.text;
        EXPECT_EQ(options.config.failures[0].call, c.call) << c.text;
    }
}

TEST(Options, BadOptionsAreNamed) {
    const std::string badScript = support::TempFolder("options") + "/bad_script.txt";
    support::WriteFile(badScript, "1 esc\n2 jump\n");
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
        {{"--seconds", "-1"}, "--seconds: \"-1\" is not a number of seconds above 0"},
        {{"--seconds", "0"}, "--seconds: \"0\" is not a number of seconds above 0"},
        {{"--seconds", "1."}, "--seconds: \"1.\" is not a number of seconds"},
        {{"--refresh", "0"}, "--refresh: \"0\" is not a refresh rate"},
        {{"--keep", "1,,2"}, "--keep: \"1,,2\" is not a list of frame numbers"},
        {{"--png", "/tmp", "--keep", "1,"}, "--keep: \"1,\" is not a list of frame numbers"},
        {{"--keep", "3"}, "--keep: needs --png DIR"},
        {{"--bogus"}, "unknown option \"--bogus\" (see --help)"},
        {{"-nos"}, "unknown option \"-nos\""},
        {{"--script", "/nonexistent/script"}, "--script: cannot read /nonexistent/script"},
        {{"--script", badScript}, badScript + ":2: unknown event \"jump\""},
        {{"--cmdline", "x", "--", "-nos"}, "--: the command line was already given by --cmdline"},
    };
    for (const auto& c : cases) {
        headless::Options options;
        std::string error;
        EXPECT_EQ(Parse(c.arguments, options, error), headless::ParseResult::Error) << c.message;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
    }
}

TEST(Options, HelpListsEveryOptionAndStep) {
    headless::Options options;
    std::string error;
    EXPECT_EQ(Parse({"--frames", "3", "--help"}, options, error), headless::ParseResult::Help);
    const std::string help = headless::HelpText();
    for (const char* option : {"--script", "--frames", "--seconds", "--refresh", "--refuse", "--fail", "--raw",
                               "--png", "--keep", "--rgb", "--wav", "--cmdline", "--dump-assets", "--trace",
                               "--counts", "--verbose", "--nosound-device", "--clock-start", "--poll-cost",
                               "--watchdog", "--help", "124", "125"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    for (const std::string& step : headless::FaultStepNames()) {
        EXPECT_NE(help.find("  " + step + "\n"), std::string::npos) << step;
    }
}

TEST(Options, DumpAssetsIsItsOwnResult) {
    headless::Options options;
    std::string error;
    EXPECT_EQ(Parse({"--dump-assets", "/tmp/x"}, options, error), headless::ParseResult::DumpAssets);
    EXPECT_EQ(options.dumpDir, "/tmp/x");
}

}  // namespace
