// A per-tick trace of a module that uses every supported command, checked
// against tests/player/golden/every_command.trace. After an intended change
// of behaviour, rewrite it by running the tests with VEXMOOR_REGENERATE=1
// and review the difference.
#include <string>

#include "tools/support/small_modules.h"
#include "tests/player/player_fixture.h"
#include "tests/support/golden.h"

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
    EXPECT_TRUE(support::MatchesGolden(GoldenPath, trace)) << "(line N is tick N - 1)";
    if (support::Regenerating()) GTEST_SKIP() << "rewrote " << GoldenPath;
}
