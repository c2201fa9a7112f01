// vexmoor-render mixing on several threads: the WAV, the trace and the
// clipping warning are those of one thread, for any number of threads; a
// failed write ends the run with its one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/modules/bench_modules.h"
#include "tools/support/small_modules.h"
#include "tests/player/render_tool_run.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using rendertool::Render;
using rendertool::ToolRun;

struct Output {
    ToolRun run;
    std::string wav, trace;
};

Output RenderWith(const std::string& dir, const std::vector<std::string>& args, const std::string& threads) {
    const std::string wav = dir + "/out-" + threads + ".wav", trace = dir + "/out-" + threads + ".trace";
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-o", wav, "--trace", trace, "--threads", threads});
    Output o{Render(all), support::ReadFile(wav), support::ReadFile(trace)};
    return o;
}

}  // namespace

// Every case runs many blocks of 16384 frames, so that several workers mix
// at once and the blocks come back out of the order they were mixed in. A
// rate of 100 makes two-frame ticks: a block ends at its chunk limit, well
// before 16384 frames.
TEST(RenderThreads, EveryThreadCountWritesTheSameBytes) {
    const std::string dir = support::TempFolder("render-threads");
    const struct {
        const char* name;
        std::vector<uint8_t> module;
        std::vector<std::string> options;
    } cases[] = {
        {"every command, mono16", xm::EveryCommand().Build(), {"--seconds", "6"}},
        {"every command, stereo 8-bit", xm::EveryCommand().Build(), {"--seconds", "6", "--stereo", "--8bit"}},
        {"32 busy channels, loud: clipped", xm::Busy(32).Build(), {"--seconds", "4", "--amp", "200", "--stereo"}},
        {"the 32-channel benchmark, two passes", benchmod::Make(32).Build(), {"--loops", "2", "--seconds", "30"}},
        {"two-frame ticks", xm::EveryCommand().Build(), {"--seconds", "200", "--rate", "100"}},
        {"long ticks at the highest rate", benchmod::Make(8).Build(), {"--seconds", "2", "--rate", "200000"}},
        {"shorter than a block", xm::EveryCommand().Build(), {"--seconds", "0.2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string module = dir + "/module.xm";
        ASSERT_TRUE(support::WriteBytes(module, c.module));
        std::vector<std::string> args{module};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Output one = RenderWith(dir, args, "1");
        ASSERT_EQ(one.run.code, 0) << one.run.err;
        ASSERT_GT(one.wav.size(), 44u);
        // 64: more threads than most machines' cores, so idle ones sleep at once.
        for (const char* threads : {"2", "3", "8", "64"}) {
            SCOPED_TRACE(std::string("--threads ") + threads);
            const Output many = RenderWith(dir, args, threads);
            EXPECT_EQ(many.run.code, 0) << many.run.err;
            EXPECT_EQ(many.run.err, one.run.err) << "the same warnings, the clipped count among them";
            EXPECT_TRUE(many.wav == one.wav) << "WAV of " << many.wav.size() << " bytes differs";
            EXPECT_TRUE(many.trace == one.trace) << "trace differs";
        }
    }
}

// The file-size limit stops the writes a few blocks in, while workers mix.
TEST(RenderThreads, AFailedWriteEndsTheWorkers) {
    const std::string dir = support::TempFolder("render-threads-limit");
    const std::string module = dir + "/module.xm", wav = dir + "/out.wav";
    ASSERT_TRUE(support::WriteBytes(module, benchmod::Make(16).Build()));
    for (const char* threads : {"2", "8"}) {
        SCOPED_TRACE(threads);
        ToolRun run = rendertool::Shell("ulimit -f 200; \"$R\" '" + module + "' -o '" + wav +
                                        "' --seconds 60 --threads " + threads);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, "vexmoor-render: cannot write " + wav + ": File too large\n");
        EXPECT_EQ(rendertool::Names(dir), std::vector<std::string>{"module.xm"}) << "no WAV, no temporary";
    }
}
