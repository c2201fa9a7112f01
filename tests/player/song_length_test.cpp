// The render tool's length measurement walks only the rows, speeds and
// pattern breaks: it must end where the whole sequencer ends, tick for
// tick, and leave the loaded song as it found it, so that the rendering
// that follows it gives the bytes of a fresh load.
#include "bench/modules/bench_modules.h"
#include "tests/fuzz/seeds.h"
#include "tools/support/small_modules.h"
#include "tests/player/player_fixture.h"
#include "tools/render/song_end.h"

namespace {

// What the measurement gave before it walked: PlayerTick after PlayerTick.
uint64_t FramesByPlaying(uint32_t passes, uint64_t capFrames, bool& ended) {
    BeginRender();
    render::SongEnd end;
    end.passesWanted = passes;
    uint64_t frames = 0;
    ended = false;
    for (;;) {
        const bool last = end.AfterTick();
        frames += Song.SamplesPerTick;
        if (last) {
            ended = frames <= capFrames;
            break;
        }
        if (frames >= capFrames) break;
        PlayerTick();
    }
    return frames < capFrames ? frames : capFrames;
}

// Timing cases: breaks in several channels of a row, to a row past the
// pattern's end and on the last position; speed 0 (256 ticks a row), a
// speed and a break in one row, a speed parameter that is a tempo; a
// looping note.
xm::Module Timing() {
    xm::Module m;
    m.channels = 3;
    m.speed = 3;
    m.restart = 1;
    m.patterns.push_back(xm::Pattern{6, {}, false, {}});
    m.patterns.push_back(xm::Pattern{3, {}, false, {}});
    m.patterns.push_back(xm::Pattern{2, {}, false, {}});
    m.orders = {0, 1, 2, 1, 0};
    m.instruments = {xm::SimpleInstrument({60, -60, 30, -30}, 2)};
    // Heard, so that the speed shows in the bytes: the second note starts
    // when row 1 comes.
    m.Set(0, 0, 0, {49, 1, 0, 0, 0});
    m.Set(0, 1, 1, {61, 1, 0, 0, 0});
    m.Set(0, 1, 0, {0, 0, 0, 0x0F, 0x00});
    m.Set(0, 2, 2, {0, 0, 0, 0x0F, 0x01});
    m.Set(0, 3, 1, {0, 0, 0, 0x0D, 0x02});
    m.Set(0, 3, 2, {0, 0, 0, 0x0D, 0x01});
    m.Set(1, 0, 0, {0, 0, 0, 0x0F, 0x40});
    m.Set(1, 1, 1, {0, 0, 0, 0x0F, 0x1F});
    m.Set(1, 1, 2, {0, 0, 0, 0x0D, 0x63});
    m.Set(2, 1, 0, {0, 0, 0, 0x0D, 0x00});
    m.Set(2, 1, 1, {0, 0, 0, 0x0F, 0x02});
    return m;
}

class SongLengthTest : public PlayerTest {};

TEST_F(SongLengthTest, WalkingEndsWherePlayingEnds) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> modules = {
        {"timing", Timing().Build()},
        {"every command", xm::EveryCommand().Build()},
        {"busy 4", xm::Busy(4).Build()},
        {"odd sizes", fuzz::seeds::OddSizes().Build()},
        {"envelopes", fuzz::seeds::Envelopes().Build()},
        {"tempo", fuzz::seeds::Tempo().Build()},
    };
    for (uint16_t channels : {8, 32}) modules.push_back({"bench", benchmod::Make(channels).Build()});
    for (const auto& [name, image] : modules) {
        for (uint32_t passes : {1u, 3u}) {
            for (uint64_t cap : {uint64_t(1), uint64_t(100000), uint64_t(1) << 40}) {
                render::Settings settings;
                settings.rate = cap == 1 ? 8000 : 44100;
                std::string error;
                ASSERT_EQ(render::Load(image, settings, error), 0u) << name << ": " << error;
                bool playedEnd = false, walkedEnd = false;
                // The walk first: playing changes the song values.
                const uint64_t walked = render::MeasureFrames(passes, cap, walkedEnd);
                const uint64_t played = FramesByPlaying(passes, cap, playedEnd);
                EXPECT_EQ(walked, played) << name << ", " << passes << " passes, cap " << cap;
                EXPECT_EQ(walkedEnd, playedEnd) << name << ", " << passes << " passes, cap " << cap;
                render::End();
            }
        }
    }
}

// One pass counted by the walk (the composer's loop length) is the pass
// the sequencer plays: its ticks, the rows they start and its frames.
TEST_F(SongLengthTest, OnePassInTicksAndRows) {
    const std::pair<const char*, std::vector<uint8_t>> modules[] = {
        {"timing", Timing().Build()},
        {"every command", xm::EveryCommand().Build()},
        {"tempo", fuzz::seeds::Tempo().Build()},
    };
    for (const auto& [name, image] : modules) {
        std::string error;
        ASSERT_EQ(render::Load(image, render::Settings{}, error), 0u) << name << ": " << error;
        const render::PassLength walked = render::MeasurePass();
        render::PassLength played;
        BeginRender();
        render::SongEnd end;
        for (bool last = false; !last;) {
            ++played.ticks;
            // A row tick leaves the counter at the speed (0 for 256 ticks).
            played.rows += TickCounter == Song.Speed ? 1 : 0;
            last = end.AfterTick();
            played.frames += Song.SamplesPerTick;
            if (!last) PlayerTick();
        }
        EXPECT_EQ(walked.ticks, played.ticks) << name;
        EXPECT_EQ(walked.rows, played.rows) << name;
        EXPECT_EQ(walked.frames, played.frames) << name;
        render::End();
    }
}

TEST_F(SongLengthTest, RenderingAfterTheWalkGivesAFreshLoadsBytes) {
    for (const std::vector<uint8_t>& image : {Timing().Build(), xm::EveryCommand().Build(), xm::Busy(4).Build()}) {
        render::Settings settings;
        settings.stereo = true;
        std::string error;
        std::vector<uint8_t> fresh, walked;
        ASSERT_EQ(render::Load(image, settings, error), 0u) << error;
        render::Begin();
        render::Render(44100 * 3, fresh);
        render::End();
        ASSERT_EQ(render::Load(image, settings, error), 0u) << error;
        // Stopped by a cap where the timing module plays at speed 0, and
        // after two whole passes.
        bool ended = false;
        render::MeasureFrames(1, 10 * Song.SamplesPerTick, ended);
        render::MeasureFrames(2, uint64_t(1) << 40, ended);
        EXPECT_TRUE(ended);
        render::Begin();
        render::Render(44100 * 3, walked);
        render::End();
        EXPECT_TRUE(fresh == walked);
    }
}

}  // namespace
