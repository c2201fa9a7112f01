// vexmoor-render as a process: how long its output is, and that the same
// bytes come out of a file, a pipe and standard input.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "tools/support/small_modules.h"
#include "tests/player/render_tool_run.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using rendertool::Render;
using rendertool::ToolRun;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

TEST(RenderTool, WritesTheStreamAndTheTrace) {
    std::vector<uint8_t> module = xm::EveryCommand().Build();
    const std::string dir = support::TempFolder("render");
    const std::string in = dir + "/every.xm", wav = dir + "/every.wav", trace = dir + "/every.trace";
    ASSERT_TRUE(support::WriteBytes(in, module));
    ToolRun run = Render({in, "-o", wav, "-q", "--seconds", "1.5", "--rate", "22050", "--stereo", "--trace", trace});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "") << "no progress when standard error is not a terminal";
    std::vector<uint8_t> bytes = support::ReadBytes(wav);
    ASSERT_EQ(bytes.size(), 44u + 33075 * 4);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(bytes[22], 2) << "stereo";
    std::vector<uint8_t> lines = support::ReadBytes(trace);
    size_t count = 0;
    for (uint8_t c : lines) count += c == '\n';
    // 22050 x 5 / 250 = 441 frames a tick: the first tick and one per 441 frames.
    EXPECT_EQ(count, 1 + 33075 / 441u);
}

// One pass ends where the order list would come back to a position it
// played: after the restart position, and after a pattern break skips rows.
TEST(RenderTool, PassesEndWhereTheOrderListReturns) {
    constexpr uint32_t Rate = 8000;
    xm::Module plain = rendertool::Song({16}, {0});
    xm::Module restart = rendertool::Song({8, 16, 4}, {0, 1, 2}, 1);
    xm::Module jumped = rendertool::Song({16, 32}, {0, 1});
    jumped.Set(0, 7, 1, {0, 0, 0, 0x0D, 0x05});  // row 7: on to row 5 of the next position
    xm::Module slow = rendertool::Song({16}, {0});
    slow.speed = 5;
    slow.bpm = 100;
    const struct {
        const char* name;
        const xm::Module& module;
        std::vector<std::string> options;
        uint64_t rows;     // rows played (at the module's speed)
        uint64_t frames;   // or, when not 0, the frames expected
    } cases[] = {
        {"one pattern", plain, {}, 16, 0},
        {"one pattern three times", plain, {"--loops", "3"}, 48, 0},
        {"restart at 1", restart, {}, 8 + 16 + 4, 0},
        {"restart at 1, twice", restart, {"--loops", "2"}, 28 + 20, 0},
        {"restart at 1, four times", restart, {"--loops", "4"}, 28 + 3 * 20, 0},
        {"pattern break", jumped, {}, 8 + 27, 0},
        {"pattern break, twice", jumped, {"--loops", "2"}, 2 * 35, 0},
        {"another speed and tempo", slow, {}, 16, 0},
        {"--seconds cuts", restart, {"--loops", "4", "--seconds", "0.5"}, 0, Rate / 2},
        {"--seconds past the end", restart, {"--seconds", "100"}, 28, 0},
        {"--seconds 0", restart, {"--seconds", "0"}, 0, 0},
    };
    const std::string dir = support::TempFolder("render-length");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir + "/song.xm", wav = dir + "/song.wav";
        ASSERT_TRUE(support::WriteBytes(in, c.module.Build()));
        std::vector<std::string> args{in, "-o", wav, "--rate", std::to_string(Rate)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolRun run = Render(args);
        ASSERT_EQ(run.code, 0) << run.err;
        const uint64_t frames =
            c.rows ? c.rows * c.module.speed * rendertool::FramesPerTick(Rate, c.module.bpm) : c.frames;
        std::vector<uint8_t> bytes = support::ReadBytes(wav);
        ASSERT_EQ(bytes.size(), 44 + frames * 2);
        EXPECT_EQ(Le32(bytes, 4), 36 + frames * 2) << "RIFF size";
        EXPECT_EQ(Le32(bytes, 40), frames * 2) << "data size";
        EXPECT_EQ(Le32(bytes, 24), Rate);
    }
}

// A pass that never comes back within an hour is cut at the hour, with a
// note: speed 0 holds a row for 256 ticks.
TEST(RenderTool, CutsAPassThatRunsPastTheHour) {
    xm::Module endless = rendertool::Song({256}, {0});
    endless.speed = 0;
    endless.bpm = 25;  // 10 whole frames a tick at --rate 100: the tempo holds
    const std::string dir = support::TempFolder("render-hour");
    const std::string in = dir + "/long.xm", wav = dir + "/long.wav";
    ASSERT_TRUE(support::WriteBytes(in, endless.Build()));
    ToolRun run = Render({in, "-o", wav, "--rate", "100"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "vexmoor-render: the song had not come back to a position it played after 3600.000 s: cut there\n");
    EXPECT_EQ(support::ReadBytes(wav).size(), 44u + 3600 * 100 * 2);
    run = Render({in, "-o", wav, "--rate", "100", "-q"});
    EXPECT_EQ(run.err, "") << "-q silences the note";
    // More passes of a pass that never ends: the first is cut at the hour, as
    // --help says, not one hour per pass wanted.
    run = Render({in, "-o", wav, "--rate", "100", "--loops", "3"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "vexmoor-render: the song had not come back to a position it played after 3600.000 s: cut there\n");
    EXPECT_EQ(support::ReadBytes(wav).size(), 44u + 3600 * 100 * 2);
}

// The header holds the length before any sample is written, so a pipe gets
// the same bytes as a file; standard input reads as a file does.
TEST(RenderTool, StandardStreamsCarryTheSameBytes) {
    const std::string dir = support::TempFolder("render-streams");
    const std::string in = dir + "/song.xm", wav = dir + "/song.wav";
    ASSERT_TRUE(support::WriteBytes(in, rendertool::Song({8, 16, 4}, {0, 1, 2}, 1).Build()));
    ASSERT_EQ(Render({in, "-o", wav, "--stereo", "--loops", "2"}).code, 0);
    const std::vector<uint8_t> file = support::ReadBytes(wav);
    ASSERT_GT(file.size(), 44u);

    ToolRun piped = Render({in, "-o", "-", "--stereo", "--loops", "2"});
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(std::vector<uint8_t>(piped.out.begin(), piped.out.end()), file) << "-o - through a pipe";

    ToolRun fromInput = rendertool::Shell("exec \"$R\" - -o - --stereo --loops 2 < '" + in + "'");
    ASSERT_EQ(fromInput.code, 0) << fromInput.err;
    EXPECT_EQ(std::vector<uint8_t>(fromInput.out.begin(), fromInput.out.end()), file) << "- as the module";

    const std::string fifo = dir + "/fifo";
    ToolRun toFifo = rendertool::Shell("mkfifo '" + fifo + "' && { \"$R\" '" + in +
                                       "' -o '" + fifo + "' --stereo --loops 2 & cat '" + fifo + "'; wait $!; }");
    ASSERT_EQ(toFifo.code, 0) << toFifo.err;
    EXPECT_EQ(std::vector<uint8_t>(toFifo.out.begin(), toFifo.out.end()), file) << "a FIFO is written in place";

    if (access("/usr/bin/ffmpeg", X_OK) != 0) GTEST_SKIP() << "no ffmpeg to read the piped stream";
    // Another program takes the stream from a pipe and decodes every frame.
    ToolRun decoded = rendertool::Shell("\"$R\" '" + in + "' -o - --stereo --loops 2 | /usr/bin/ffmpeg -v error "
                                        "-f wav -i - -f s16le -ac 2 -ar 44100 -");
    ASSERT_EQ(decoded.code, 0) << decoded.err;
    EXPECT_EQ(decoded.err, "");
    EXPECT_EQ(decoded.out, std::string(file.begin() + 44, file.end()));
}

TEST(RenderTool, InfoTellsWhatTheModuleHolds) {
    xm::Module m = rendertool::Song({8, 16, 4}, {0, 1, 2}, 1);
    m.name = "info song";
    m.channels = 3;
    m.Set(1, 2, 2, {0, 0, 0, 0x0E, 0xC2});  // EC2: note cut, not played
    const std::string dir = support::TempFolder("render-info");
    const std::string in = dir + "/song.xm";
    ASSERT_TRUE(support::WriteBytes(in, m.Build()));
    ToolRun run = Render({"--info", in, "--loops", "3"});
    ASSERT_EQ(run.code, 0) << run.err;
    const uint64_t frames = 28 * 3 * rendertool::FramesPerTick(44100, 125);
    char length[64];
    std::snprintf(length, sizeof length, "%.3f", double(frames) / 44100);
    EXPECT_EQ(run.out,
              "name         info song\n"
              "channels     3\n"
              "patterns     3\n"
              "instruments  1\n"
              "orders       3 (restart at 1)\n"
              "speed        3\n"
              "tempo        125\n"
              "length       " + std::string(length) + " s (one pass)\n"
              "not played   EC note cut (1 cell)\n");
    EXPECT_EQ(run.err, "") << "--info says it all on standard output";
}
