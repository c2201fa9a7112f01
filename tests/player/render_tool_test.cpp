// vexmoor-render as a process: what it writes and how it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/player/golden_module.h"

namespace {

struct ToolRun {
    int code;
    std::string output;
};

ToolRun Render(const std::string& args) {
    std::string command = std::string(VEXMOOR_RENDER) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, ""};
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Temp(const std::string& name) { return testing::TempDir() + "/" + name; }

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(RenderTool, WritesTheStreamAndTheTrace) {
    std::vector<uint8_t> module = xm::EveryCommand().Build();
    const std::string in = Temp("every.xm"), wav = Temp("every.wav"), trace = Temp("every.trace");
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(module.data()), std::streamsize(module.size()));
    ToolRun run = Render(in + " -o " + wav + " -q --seconds 1.5 --rate 22050 --stereo --trace " + trace);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.output, "") << "no progress when standard error is not a terminal";
    std::vector<uint8_t> bytes = ReadAll(wav);
    ASSERT_EQ(bytes.size(), 44u + 33075 * 4);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(bytes[22], 2) << "stereo";
    std::vector<uint8_t> lines = ReadAll(trace);
    size_t count = 0;
    for (uint8_t c : lines) count += c == '\n';
    // 22050 x 5 / 250 = 441 frames a tick: the first tick and one per 441 frames.
    EXPECT_EQ(count, 1 + 33075 / 441u);
}

TEST(RenderTool, RefusesWithAClearMessage) {
    std::vector<uint8_t> noChannels = xm::EveryCommand().Build();
    noChannels[68] = 0;
    noChannels[69] = 0;
    const std::string bad = Temp("nochannels.xm");
    std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(noChannels.data()), std::streamsize(noChannels.size()));
    const std::string out = " -o " + Temp("x.wav");
    const struct {
        std::string args;
        const char* words;
    } cases[] = {
        {bad + out + " --rate 0", "--rate"},
        {bad + out + " --seconds -2", "--seconds"},
        {bad + out + " --loud", "unknown option --loud"},
        {Temp("missing.xm") + out, "cannot read"},
        {"/dev/null" + out, "not an XM module"},
        {bad + out, "no channels or more than 32"},
        {bad, "no output file"},
    };
    for (const auto& c : cases) {
        ToolRun run = Render(c.args);
        EXPECT_NE(run.code, 0) << c.args;
        EXPECT_NE(run.output.find(c.words), std::string::npos) << c.args << ": " << run.output;
    }
}
