// The whole program run by the headless backend: command line, help, fatal
// errors, mode search, presentation, input and the ways out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_headless.h"

namespace {

const std::string HelpBox =
    "VEXMOOR iNTRO LOADER\n"
    "Allowed command line parameters are:\n"
    "\n"
    "-h -?    View this help screen\n"
    "-nos     Disable sound\n"
    "-nok     Disable keys/mouse (Alt-F4 to quit)\n";

const std::string ErrorCaption = "** VEXMOOR LOADER ERROR**\n";

size_t FrameBytes(int width, int height) { return size_t(width) * height + 768; }

std::string WriteScript(const std::string& text) {
    std::string path = TempFolder("script") + "/input.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

TEST(Program, HelpShowsItsBoxAndEndsWithCodeZeroBeforeAnyWindow) {
    for (const char* option : {"-h", "-?", "-hello"}) {
        std::string raw = TempFolder("help") + "/frames.raw";
        RunResult r = RunHeadless({"--raw", raw, "--frames", "5", "--", option});
        EXPECT_EQ(r.exitCode, 0) << option << "\n" << r.err;
        EXPECT_EQ(r.out, HelpBox) << option;
        EXPECT_EQ(ReadFile(raw).size(), 0u) << "no frame is presented on the help path";
    }
}

TEST(Program, EveryFailingDisplayStepEndsWithItsMessageAndCodeZero) {
    const struct {
        const char* step;
        const char* message;
    } cases[] = {
        {"DirectDrawCreate", "FATAL: UNABLE TO CREATE DiRECTDRAW OBJECT."},
        {"SetCooperativeLevel", "FATAL: UNABLE TO SET COOPERATiVE LEVEL."},
        {"CreateSurface", "FATAL: UNABLE TO CREATE PRiMARY SURFACE."},
        {"CreatePalette", "FATAL: UNABLE TO CREATE PALETTE."},
        {"SetPalette", "FATAL: UNABLE TO SET PALETTE."},
    };
    for (const auto& c : cases) {
        RunResult r = RunHeadless({"--fail", c.step, "--frames", "5", "--", "-nos"});
        EXPECT_EQ(r.exitCode, 0) << c.step << "\n" << r.err;
        EXPECT_EQ(r.out, ErrorCaption + c.message + "\n") << c.step;
    }
}

TEST(Program, ADisplayThatAcceptsNoTableModeEndsTheProgram) {
    RunResult r = RunHeadless(
        {"--refuse", "320x240x8", "--refuse", "640x480x8", "--frames", "5", "--", "-nos"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, ErrorCaption + "FATAL: UNABLE TO SET DiSPLAY MODE.\n");
}

TEST(Program, TakesTheFirstAcceptedModeAndPresentsInIt) {
    const struct {
        std::vector<std::string> refuse;
        int width, height;
    } cases[] = {
        {{}, 320, 240},
        {{"--refuse", "320x240x8"}, 640, 480},
    };
    for (const auto& c : cases) {
        std::string raw = TempFolder("mode") + "/frames.raw";
        std::vector<std::string> args = c.refuse;
        for (const char* a : {"--frames", "3", "--raw"}) args.push_back(a);
        args.push_back(raw);
        args.push_back("--");
        args.push_back("-nos");
        RunResult r = RunHeadless(args);
        EXPECT_EQ(ReadFile(raw).size(), 3 * FrameBytes(c.width, c.height)) << c.width << "\n" << r.err;
        EXPECT_EQ(r.out, "") << "no message box";
    }
}

TEST(Program, TheFirstFramesAreBlackAndTheScreenStartsCleared) {
    std::string raw = TempFolder("black") + "/frames.raw";
    RunHeadless({"--frames", "1", "--raw", raw, "--", "-nos"});
    std::string frame = ReadFile(raw);
    ASSERT_EQ(frame.size(), FrameBytes(320, 240));
    // The palette at the first presentation is at most one step from black.
    for (size_t i = 320 * 240; i < frame.size(); ++i) ASSERT_LE(uint8_t(frame[i]), 1) << i;
}

}  // namespace
