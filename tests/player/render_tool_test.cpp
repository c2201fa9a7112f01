// vexmoor-render as a process: what it writes and how it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/golden_module.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

struct ToolRun {
    int code;
    std::string output;  // standard output, then standard error
};

ToolRun Render(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VEXMOOR_RENDER};
    argv.insert(argv.end(), args.begin(), args.end());
    const support::ChildResult r = support::RunChild(argv, 120);
    return {r.exitCode, r.out + r.err};
}

}  // namespace

TEST(RenderTool, WritesTheStreamAndTheTrace) {
    std::vector<uint8_t> module = xm::EveryCommand().Build();
    const std::string dir = support::TempFolder("render");
    const std::string in = dir + "/every.xm", wav = dir + "/every.wav", trace = dir + "/every.trace";
    ASSERT_TRUE(support::WriteBytes(in, module));
    ToolRun run = Render({in, "-o", wav, "-q", "--seconds", "1.5", "--rate", "22050", "--stereo", "--trace", trace});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.output, "") << "no progress when standard error is not a terminal";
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

TEST(RenderTool, RefusesWithAClearMessage) {
    std::vector<uint8_t> noChannels = xm::EveryCommand().Build();
    noChannels[68] = 0;
    noChannels[69] = 0;
    const std::string dir = support::TempFolder("render-refusals");
    const std::string bad = dir + "/nochannels.xm", wav = dir + "/x.wav";
    ASSERT_TRUE(support::WriteBytes(bad, noChannels));
    const struct {
        std::vector<std::string> args;
        const char* words;
    } cases[] = {
        {{bad, "-o", wav, "--rate", "0"}, "--rate"},
        {{bad, "-o", wav, "--seconds", "-2"}, "--seconds"},
        {{bad, "-o", wav, "--loud"}, "unknown option --loud"},
        {{dir + "/missing.xm", "-o", wav}, "cannot read"},
        {{"/dev/null", "-o", wav}, "not an XM module"},
        {{bad, "-o", wav}, "no channels or more than 32"},
        {{bad}, "no output file"},
    };
    for (const auto& c : cases) {
        ToolRun run = Render(c.args);
        EXPECT_NE(run.code, 0) << c.words;
        EXPECT_NE(run.output.find(c.words), std::string::npos) << c.words << ": " << run.output;
    }
}
