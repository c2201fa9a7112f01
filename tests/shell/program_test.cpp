// The whole program run by the headless backend: command line, help, fatal
// errors, mode search, presentation, input and the ways out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using support::ReadFile;
using support::RunHeadless;
using support::TempFolder;
using RunResult = support::ChildResult;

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


size_t FramesIn(const std::string& raw, int width = 320, int height = 240) {
    return ReadFile(raw).size() / FrameBytes(width, height);
}

// Exit codes are the wParam of the last message the loop retrieved; the
// process keeps its low eight bits.
constexpr int ExitCodeOf(unsigned wParam) { return int(wParam & 0xFF); }
constexpr unsigned StoppedByRunner = 124;

struct WayOut {
    const char* script;
    std::vector<std::string> program;
    size_t frames;  // presented before the process ended
    int exitCode;
};

TEST(Program, WaysOut) {
    const WayOut cases[] = {
        // Esc before the fade-in ends: the exit fade runs from frame 253 and
        // frame 505 finds black; the last message retrieved was Esc's key-up.
        {"1 esc\n", {"-nos"}, 505, ExitCodeOf(0x1B)},
        // A button release: its wParam (no buttons held) is 0.
        {"1 lbutton\n", {"-nos"}, 505, 0},
        // Alt-F4 closes the window at once, without the fade; the last message
        // retrieved is the posted WM_SYSCOMMAND SC_CLOSE.
        {"10 altf4\n", {"-nos"}, 9, ExitCodeOf(0xF060)},
        {"10 altf4\n", {"-nok"}, 9, ExitCodeOf(0xF060)},
        // WM_QUIT ends the process with its code before anything else.
        {"5 quit:7\n", {"-nos"}, 4, 7},
        // With -nok keys and buttons do nothing: the run goes on until stopped.
        {"1 esc\n2 lbutton\n3 rbutton\n", {"-nok"}, 600, int(StoppedByRunner)},
        // An Esc during a pause leaves it and starts the exit.
        {"1 pause\n5 esc\n", {"-nos"}, 505 + 4, ExitCodeOf(0x1B)},
    };
    for (const WayOut& c : cases) {
        std::string raw = TempFolder("exit") + "/frames.raw";
        std::vector<std::string> args = {"--script", WriteScript(c.script), "--raw", raw,
                                          "--frames", "600", "--"};
        args.insert(args.end(), c.program.begin(), c.program.end());
        RunResult r = RunHeadless(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script << r.err;
        EXPECT_EQ(FramesIn(raw), c.frames) << c.script;
    }
}

TEST(Program, QuitSkipsTheShutdownSteps) {
    RunResult r = RunHeadless({"--script", WriteScript("3 quit:0\n"), "--counts", "--", "-nos"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("DirectDraw 1, surfaces 1"), std::string::npos)
        << "the display objects are still held when WM_QUIT ends the process\n" << r.err;
    RunResult orderly = RunHeadless({"--script", WriteScript("3 altf4\n"), "--counts", "--", "-nos"});
    EXPECT_NE(orderly.err.find("DirectDraw 0, surfaces 0"), std::string::npos) << orderly.err;
}

TEST(Program, ShutdownClearsTheScreenThenReleasesInOrder) {
    std::string trace = TempFolder("trace") + "/trace.txt";
    RunHeadless({"--script", WriteScript("2 altf4\n"), "--trace", trace, "--", "-nos"});
    std::string t = ReadFile(trace);
    size_t destroy = t.find("DestroyWindow");
    ASSERT_NE(destroy, std::string::npos) << t;
    size_t fill = t.find("IDirectDrawSurface_Blt 0x400 fill 0", destroy);
    size_t hide = t.find("ShowWindow 0", destroy);
    size_t surface = t.find("IDirectDrawSurface_Release", destroy);
    size_t object = t.find("IDirectDraw_Release", destroy);
    EXPECT_LT(fill, hide);
    EXPECT_LT(hide, surface);
    EXPECT_LT(surface, object);
    EXPECT_NE(object, std::string::npos) << t;
}

TEST(Program, SetupRunsInItsOrder) {
    std::string trace = TempFolder("trace") + "/trace.txt";
    RunHeadless({"--refuse", "320x240x8", "--frames", "1", "--trace", trace, "--", "-nos"});
    std::string t = ReadFile(trace);
    const char* order[] = {
        "LoadIconA 200", "RegisterClassA \"VEXMOOR iNTRO LOADER\" style 3",
        "CreateWindowExA 8 \"VEXMOOR iNTRO LOADER\" \"Vexmoor Intro\" 2148007936 0 0 0 0",
        "ShowWindow 1", "DirectDrawCreate", "IDirectDraw_SetCooperativeLevel 0x51",
        "IDirectDraw_SetDisplayMode 320 240 8", "IDirectDraw_SetDisplayMode 640 480 8",
        "IDirectDraw_CreateSurface", "IDirectDrawSurface_Blt 0x400 fill 0",
        "IDirectDraw_CreatePalette 0x44", "IDirectDrawSurface_SetPalette",
    };
    size_t at = 0;
    for (const char* step : order) {
        size_t next = t.find(step, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << step << "\n" << t;
        at = next + 1;
    }
    EXPECT_EQ(t.find("DirectSoundCreate"), std::string::npos) << "-nos never touches the player";
}

// The frame rate follows the refresh: one intro frame per vertical blank up
// to the pacing limit, which only holds frames back far above 60 a second.
TEST(Program, PacingFollowsTheRefresh) {
    const struct {
        int refresh;
        size_t frames;  // in 10 virtual seconds
    } cases[] = {{60, 600}, {70, 700}, {50, 500}};
    for (const auto& c : cases) {
        std::string raw = TempFolder("pace") + "/frames.raw";
        RunHeadless({"--refresh", std::to_string(c.refresh), "--seconds", "10", "--raw", raw, "--",
                     "-nos"});
        EXPECT_EQ(FramesIn(raw), c.frames) << c.refresh << " Hz";
    }
}

// A display that returns at once from the vertical-blank wait (here 1000
// blanks a second): a rate of about 1000 gives an interval of 16 ms, the next
// second then reads about 62 and the interval falls back to 1, and so on.
TEST(Program, AFastDisplayAlternatesTheInterval) {
    std::string raw = TempFolder("fast") + "/frames.raw";
    RunHeadless({"--refresh", "1000", "--seconds", "10", "--raw", raw, "--", "-nos"});
    size_t frames = FramesIn(raw);
    EXPECT_GT(frames, 5 * 900 + 5 * 55u);
    EXPECT_LT(frames, 5 * 1000 + 5 * 70u);
}

TEST(Program, NoFramesRunWhileTheApplicationIsInactive) {
    std::string raw = TempFolder("inactive") + "/frames.raw";
    RunResult r = RunHeadless(
        {"--script", WriteScript("10 deactivate\n"), "--seconds", "5", "--raw", raw, "--", "-nos"});
    EXPECT_EQ(FramesIn(raw), 9u) << r.err;
    EXPECT_NE(r.exitCode, 0);
}

// Palette uploads per frame, read from the trace: the palette goes to the
// display only on frames in which a fade works, at once, and the third
// clearing frame uploads twice (after the last comparison and again after
// the text colour is set back to white).
std::vector<int> UploadsPerFrame(const std::string& trace, size_t frames) {
    std::vector<int> uploads(frames + 1, 0);
    size_t frame = 1, at = 0;
    while (frame <= frames) {
        size_t end = trace.find('\n', at);
        if (end == std::string::npos) break;
        std::string line = trace.substr(at, end - at);
        at = end + 1;
        if (line.find("IDirectDrawPalette_SetEntries 0 256") != std::string::npos) ++uploads[frame];
        if (line.find(" presented") != std::string::npos) ++frame;
    }
    return uploads;
}

TEST(Program, ThePaletteIsUploadedOnlyOnFramesInWhichAFadeWorks) {
    const size_t frames = 700;
    std::string trace = TempFolder("uploads") + "/trace.txt";
    RunHeadless({"--frames", std::to_string(frames), "--trace", trace, "--", "-nos"});
    std::vector<int> uploads = UploadsPerFrame(ReadFile(trace), frames);
    auto expected = [](size_t f) {
        if (f <= 253) return 1;               // fade-in, its last frame included
        if (f < 527) return 0;                // the first page is held
        if (f <= 657) return 1;               // the text colour fades
        if (f == 658 || f == 659) return 1;   // clearing frames
        if (f == 660) return 2;               // the third clearing frame and the page reset
        return 0;
    };
    for (size_t f = 1; f <= frames; ++f) ASSERT_EQ(uploads[f], expected(f)) << "frame " << f;
}

TEST(Program, TheExitFadeUploadsEveryFrameUntilBlack) {
    std::string trace = TempFolder("uploads") + "/trace.txt";
    RunHeadless({"--script", WriteScript("300 esc\n"), "--trace", trace, "--", "-nos"});
    std::vector<int> uploads = UploadsPerFrame(ReadFile(trace), 553);
    // Esc before frame 300: the fade starts on frame 300 and takes 252 steps
    // plus the frame that finds black.
    for (size_t f = 254; f < 300; ++f) ASSERT_EQ(uploads[f], 0) << "frame " << f;
    for (size_t f = 300; f <= 552; ++f) ASSERT_EQ(uploads[f], 1) << "frame " << f;
}

}  // namespace
