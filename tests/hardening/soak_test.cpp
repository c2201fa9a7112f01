// An hour of virtual time through vexmoor-headless with sound and random
// input: the run never ends early, the sound never stops for longer than the
// music itself rests, the program's GlobalAlloc blocks stay the four it takes
// at start-up, and memory does not grow with the input.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hardening/run_report.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int StoppedExitCode = 124;
constexpr uint32_t SoakSeconds = 3600;
constexpr uint32_t EarlySeconds = 300;
constexpr uint32_t RefreshHz = 60;
constexpr uint32_t SampleRate = 44100;
constexpr int SilenceLevel = 64;                  // |sample| below this counts as silence
constexpr uint32_t SilenceSlack = SampleRate / 10; // a tenth of a second
constexpr long RssMarginKiB = 4 * 1024;
constexpr uint32_t StartUpBlocks = 4;             // LoadModule's blocks

// Lines "FRAME EVENT" up to the last frame an hour can reach: Space, pause
// pairs, deactivate/activate pairs and keys without an action; nothing that
// ends the program.
std::string RandomScript(uint32_t seed) {
    std::mt19937 random(seed);
    const uint32_t lastFrame = SoakSeconds * RefreshHz;
    const char* idleKeys[] = {"key:0x41", "key:0x0D", "key:0x25", "key:0x28", "key:0x70", "key:0x10"};
    std::ostringstream script;
    script << "# soak input, seed " << seed << "\n";
    uint32_t frame = 120;
    while (frame < lastFrame) {
        switch (random() % 4) {
            case 0:
                script << frame << " space\n";
                break;
            case 1: {
                const uint32_t held = 1 + random() % 300;
                script << frame << " pause\n" << frame + held << " pause\n";
                frame += held;
                break;
            }
            case 2: {
                const uint32_t away = 1 + random() % 600;
                script << frame << " deactivate\n" << frame + away << " activate\n";
                frame += away;
                break;
            }
            default:
                script << frame << " " << idleKeys[random() % 6] << "\n";
                break;
        }
        frame += 30 + random() % 3000;
    }
    return script.str();
}

// Longest run of quiet samples.
size_t LongestSilence(const std::vector<int16_t>& sound) {
    size_t longest = 0, run = 0;
    for (int16_t s : sound) {
        run = std::abs(int(s)) < SilenceLevel ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

struct Soak {
    support::ChildResult result;
    hardening::LiveLine live;
};

Soak RunFor(const std::string& dir, uint32_t seconds, const std::string& scriptPath,
            const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{"--verbose", "--seconds", std::to_string(seconds)};
    if (!scriptPath.empty()) {
        arguments.push_back("--script");
        arguments.push_back(scriptPath);
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    Soak soak;
    soak.result = support::RunHeadless(arguments, 1200);
    soak.live = hardening::ParseLive(soak.result.err);
    (void)dir;
    return soak;
}

TEST(Soak, AnHourOfRandomInputWithSound) {
    const std::string dir = support::TempFolder("soak");
    const std::string script = dir + "/input.txt";
    support::WriteFile(script, RandomScript(20240607));
    const std::string wav = dir + "/soak.wav";
    const std::string trace = dir + "/trace.txt";

    // The same run stopped after five minutes and after the hour: what
    // memory it holds at the end must not have grown meanwhile.
    const Soak early = RunFor(dir, EarlySeconds, script, {"--wav", dir + "/early.wav", "--trace", dir + "/early.txt"});
    const Soak full = RunFor(dir, SoakSeconds, script, {"--wav", wav, "--trace", trace});

    for (const Soak* s : {&early, &full}) {
        ASSERT_EQ(s->result.signal, 0) << s->result.err;
        ASSERT_EQ(s->result.exitCode, StoppedExitCode) << "ended before the time limit\n" << s->result.err;
        ASSERT_TRUE(s->live.found) << s->result.err;
        EXPECT_EQ(s->live.globalAlloc, StartUpBlocks) << s->result.err;
        EXPECT_EQ(s->live.threads, 1u) << s->result.err;
        EXPECT_EQ(s->result.out, "") << "no message box";
    }
    const long frames = hardening::FramesOf(full.result.err);
    EXPECT_GT(frames, long(SoakSeconds * RefreshHz / 2)) << "frames ran for most of the hour";

    // Every GlobalAlloc of the run comes before the first Play.
    const std::string traceText = support::ReadFile(trace);
    size_t allocations = 0, at = 0;
    while ((at = traceText.find(" GlobalAlloc ", at)) != std::string::npos) {
        ++allocations;
        ++at;
    }
    EXPECT_EQ(allocations, StartUpBlocks);
    EXPECT_LT(traceText.rfind(" GlobalAlloc "), traceText.find("IDirectSoundBuffer_Play"));

    // The music's own longest rest, from a render of the same module.
    const std::string reference = dir + "/reference.wav";
    const support::ChildResult render =
        support::RunChild({VEXMOOR_RENDER, VEXMOOR_MODULE, "-o", reference, "--seconds", "600"}, 1200);
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const std::vector<int16_t> music = hardening::ReadWavSamples(reference);
    const std::vector<int16_t> sound = hardening::ReadWavSamples(wav);
    ASSERT_GE(sound.size(), size_t(SoakSeconds - 2) * SampleRate) << "an hour of sound";
    const size_t musicRest = LongestSilence(music);
    const size_t soakRest = LongestSilence(sound);
    EXPECT_LE(soakRest, musicRest + SilenceSlack) << "the sound stopped for longer than the music rests";
    const bool sameAsRender = std::equal(music.begin(), music.end(), sound.begin());

    const long growth = full.result.maxRssKiB - early.result.maxRssKiB;
    EXPECT_LT(growth, RssMarginKiB) << "memory grew by " << growth << " KiB between 5 and 60 minutes";
    std::printf("soak: %u s virtual, %ld frames, exit %d; live at 5 min: GlobalAlloc %u; at 60 min: GlobalAlloc %u, "
                "events %u, threads %u\n",
                SoakSeconds, frames, full.result.exitCode, early.live.globalAlloc, full.live.globalAlloc,
                full.live.events, full.live.threads);
    std::printf("soak: max RSS %ld KiB at 5 min, %ld KiB at 60 min (growth %ld KiB)\n",
                early.result.maxRssKiB, full.result.maxRssKiB, growth);
    std::printf("soak: longest quiet stretch %.3f s (the music's own: %.3f s); first 600 s %s the render\n",
                double(soakRest) / SampleRate, double(musicRest) / SampleRate,
                sameAsRender ? "equal to" : "differ from");
    std::remove(wav.c_str());
}

}  // namespace
