// A per-tick trace of a module that uses every supported command, checked
// against tests/player/golden/every_command.trace. After an intended change
// of behaviour, rewrite it by running the tests with VEXMOOR_REGENERATE=1
// and review the difference.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/player/golden_module.h"
#include "tests/player/player_fixture.h"

namespace {

const std::string GoldenPath = std::string(VEXMOOR_PLAYER_GOLDEN_DIR) + "/every_command.trace";

std::string RenderTrace(render::Settings settings, uint64_t frames, std::string& message) {
    std::vector<uint8_t> image = xm::EveryCommand().Build();
    if (render::Load(image, settings, message) != 0) return "";
    std::string trace;
    render::Begin([&] { trace += render::TraceLine() + "\n"; });
    std::vector<uint8_t> pcm;
    render::Render(frames, pcm);
    // The sound itself, summed, after the ticks.
    uint64_t sum = 0;
    for (size_t i = 0; i < pcm.size(); ++i) sum = sum * 31 + pcm[i];
    trace += "pcm " + std::to_string(pcm.size()) + " " + std::to_string(sum) + "\n";
    render::End();
    return trace;
}

}  // namespace

TEST_F(PlayerTest, GoldenTraceOfEveryCommand) {
    render::Settings stereo;
    stereo.stereo = true;
    std::string trace = RenderTrace(stereo, 44100 * 16, message);
    ASSERT_FALSE(trace.empty()) << message;
    const char* regenerate = std::getenv("VEXMOOR_REGENERATE");
    if (regenerate && std::string(regenerate) == "1") {
        std::ofstream(GoldenPath) << trace;
        GTEST_SKIP() << "rewrote " << GoldenPath;
    }
    std::ifstream in(GoldenPath);
    ASSERT_TRUE(in) << "no " << GoldenPath << " (run with VEXMOOR_REGENERATE=1)";
    std::stringstream golden;
    golden << in.rdbuf();
    std::istringstream want(golden.str()), got(trace);
    std::string a, b;
    for (int line = 1; std::getline(want, a); ++line) {
        ASSERT_TRUE(std::getline(got, b)) << "trace ends early at line " << line;
        ASSERT_EQ(b, a) << "first difference at line " << line << " (tick " << line - 1 << ")";
    }
    EXPECT_FALSE(std::getline(got, b)) << "trace is longer than the golden one";
}
