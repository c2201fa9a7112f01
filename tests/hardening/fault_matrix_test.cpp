// Every platform step that can fail, failed in turn, one whole run each
// through vexmoor-headless: what the viewer sees, how the process ends, and
// that nothing is left allocated or open after an orderly exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/hardening/run_report.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using support::ChildResult;

constexpr const char* Caption = "** VEXMOOR LOADER ERROR**";
constexpr int EscExitCode = 27;      // wParam of the last message after Esc
constexpr uint32_t EscFrame = 600;

enum class Outcome {
    Fatal,    // message box, exit 0, nothing presented
    Silent,   // the intro runs to the end of its exit fade without sound
    Plays,    // the music plays exactly as without the fault
    Goes,     // the run goes on to its orderly exit (frames skipped, or the sound holds)
    Resumes,  // as Goes, and the music comes back after the lost sound buffer is restored
};

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Outcome outcome;
    const char* message;  // Fatal only
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"DirectDrawCreate", {"--fail", "DirectDrawCreate"}, Outcome::Fatal,
         "FATAL: UNABLE TO CREATE DiRECTDRAW OBJECT."},
        {"SetCooperativeLevel", {"--fail", "SetCooperativeLevel"}, Outcome::Fatal,
         "FATAL: UNABLE TO SET COOPERATiVE LEVEL."},
        {"SetDisplayMode", {"--fail", "SetDisplayMode"}, Outcome::Fatal,
         "FATAL: UNABLE TO SET DiSPLAY MODE."},
        {"NoTableMode", {"--refuse", "320x240x8", "--refuse", "640x480x8"}, Outcome::Fatal,
         "FATAL: UNABLE TO SET DiSPLAY MODE."},
        {"CreateSurface", {"--fail", "CreateSurface"}, Outcome::Fatal,
         "FATAL: UNABLE TO CREATE PRiMARY SURFACE."},
        {"CreatePalette", {"--fail", "CreatePalette"}, Outcome::Fatal,
         "FATAL: UNABLE TO CREATE PALETTE."},
        {"SetPalette", {"--fail", "SetPalette"}, Outcome::Fatal, "FATAL: UNABLE TO SET PALETTE."},
        // The first mode refused is no error: the second one is taken.
        {"SetDisplayModeOnce", {"--fail", "SetDisplayMode@1"}, Outcome::Plays, nullptr},

        {"NoSoundDevice", {"--nosound-device"}, Outcome::Silent, nullptr},
        {"DirectSoundCreate", {"--fail", "DirectSoundCreate"}, Outcome::Silent, nullptr},
        {"DirectSoundSetCooperativeLevel", {"--fail", "DirectSound.SetCooperativeLevel"},
         Outcome::Silent, nullptr},
        {"CreateSoundBufferPrimary", {"--fail", "CreateSoundBuffer.primary"}, Outcome::Plays, nullptr},
        {"SetFormat", {"--fail", "SetFormat"}, Outcome::Plays, nullptr},
        {"CreateSoundBufferStream", {"--fail", "CreateSoundBuffer.stream"}, Outcome::Silent, nullptr},
        {"CreateEventFirst", {"--fail", "CreateEvent.0"}, Outcome::Silent, nullptr},
        {"CreateEventSecond", {"--fail", "CreateEvent.1"}, Outcome::Silent, nullptr},
        // The player's own third event (how it tells its thread to end).
        {"CreateEventThird", {"--fail", "CreateEvent.2"}, Outcome::Silent, nullptr},
        {"QueryInterfaceNotify", {"--fail", "QueryInterface.notify"}, Outcome::Silent, nullptr},
        {"CreateThread", {"--fail", "CreateThread"}, Outcome::Silent, nullptr},
        {"Play", {"--fail", "Play"}, Outcome::Silent, nullptr},
        {"GlobalAlloc1", {"--fail", "GlobalAlloc.1"}, Outcome::Silent, nullptr},
        {"GlobalAlloc2", {"--fail", "GlobalAlloc.2"}, Outcome::Silent, nullptr},
        {"GlobalAlloc3", {"--fail", "GlobalAlloc.3"}, Outcome::Silent, nullptr},
        {"GlobalAlloc4", {"--fail", "GlobalAlloc.4"}, Outcome::Silent, nullptr},
        {"GlobalAlloc5", {"--fail", "GlobalAlloc.5"}, Outcome::Plays, nullptr},  // there is none
        // Results nobody examines: the run goes on.
        {"SetNotificationPositions", {"--fail", "SetNotificationPositions"}, Outcome::Goes, nullptr},

        // Mid-run failures of the surface and the sound buffer.
        {"SurfaceLockOnce", {"--fail", "Surface.Lock@100"}, Outcome::Goes, nullptr},
        {"SurfaceLockEvery", {"--fail", "Surface.Lock"}, Outcome::Goes, nullptr},
        {"SurfaceLost", {"--lose", "300 lose:surface"}, Outcome::Goes, nullptr},
        {"SurfaceLostRestoreFails", {"--lose", "300 lose:surface", "--fail", "Surface.Restore"},
         Outcome::Goes, nullptr},
        {"SurfaceLostRestoreFailsOnce", {"--lose", "300 lose:surface", "--fail", "Surface.Restore@1"},
         Outcome::Goes, nullptr},
        {"SoundLockOnce", {"--fail", "SoundBuffer.Lock@3"}, Outcome::Goes, nullptr},
        {"SoundLockEvery", {"--fail", "SoundBuffer.Lock"}, Outcome::Silent, nullptr},
        // A lost stream sends no notification; the player finds it stopped
        // and brings it back as soon as it can be restored and played.
        {"SoundLost", {"--lose", "300 lose:sound"}, Outcome::Resumes, nullptr},
        {"SoundLostRestoreFails", {"--lose", "300 lose:sound", "--fail", "SoundBuffer.Restore"},
         Outcome::Goes, nullptr},
        {"SoundLostRestoreFailsTwice",
         {"--lose", "300 lose:sound", "--fail", "SoundBuffer.Restore@1", "--fail", "SoundBuffer.Restore@2"},
         Outcome::Resumes, nullptr},
        {"SoundLostPlayFailsOnce", {"--lose", "300 lose:sound", "--fail", "Play@2"}, Outcome::Resumes, nullptr},
        {"SoundLostTwice", {"--lose", "300 lose:sound", "--lose", "420 lose:sound"}, Outcome::Resumes, nullptr},
        // Lost after a notification was signalled and before the fill it
        // woke: the fill restores the buffer, which then still has to play.
        {"SoundLostBeforeFill", {"--lose", "300 lose:sound:fill"}, Outcome::Resumes, nullptr},
        {"SoundLostBeforeFirstFill", {"--lose", "1 lose:sound:fill"}, Outcome::Resumes, nullptr},
    };
    return cases;
}

// A loss on each frame of the first second: the first ones come before the
// player thread has served the notification Play gave at once.
const std::vector<Case>& EarlyLossCases() {
    static const std::vector<Case> cases = [] {
        static std::vector<std::string> names;
        constexpr int FramesInFirstSecond = 60;
        for (int frame = 1; frame <= FramesInFirstSecond; ++frame) names.push_back("SoundLostAtFrame" + std::to_string(frame));
        std::vector<Case> made;
        for (int frame = 1; frame <= FramesInFirstSecond; ++frame) {
            made.push_back(Case{names[size_t(frame - 1)].c_str(), {"--lose", std::to_string(frame) + " lose:sound"},
                                Outcome::Resumes, nullptr});
        }
        return made;
    }();
    return cases;
}

struct RunOutput {
    ChildResult result;
    std::vector<int16_t> sound;
};

// "--lose LINE" is this table's own shorthand: an extra script line.
RunOutput RunCase(const std::string& name, const std::vector<std::string>& caseArguments) {
    const std::string dir = support::TempFolder("fault-" + name);
    std::string script = std::to_string(EscFrame) + " esc\n";
    std::vector<std::string> arguments;
    for (size_t i = 0; i < caseArguments.size(); ++i) {
        if (caseArguments[i] == "--lose" && i + 1 < caseArguments.size()) {
            script += caseArguments[++i] + "\n";
        } else {
            arguments.push_back(caseArguments[i]);
        }
    }
    support::WriteFile(dir + "/script.txt", script);
    const std::string wav = dir + "/sound.wav";
    std::vector<std::string> all{"--verbose", "--seconds", "60", "--script", dir + "/script.txt",
                                 "--wav", wav};
    all.insert(all.end(), arguments.begin(), arguments.end());
    RunOutput run;
    run.result = support::RunHeadless(all, 120);
    run.sound = hardening::ReadWavSamples(wav);
    return run;
}

bool Silent(const std::vector<int16_t>& sound) {
    return std::all_of(sound.begin(), sound.end(), [](int16_t s) { return s == 0; });
}

// The capture holds what the play position passed over, so a stream that
// stopped for good ends at the loss (5 s in), and one that came back runs on
// to the exit fade, short of the baseline by the pauses only (each at most
// one and a half halves, a second and a half), with music at its end.
void ExpectMusicBack(const std::vector<int16_t>& sound, const std::vector<int16_t>& base) {
    constexpr size_t Rate = 44100;
    constexpr size_t MostPaused = 2 * Rate * 3 / 2;  // two losses
    ASSERT_GT(base.size(), MostPaused + Rate);
    EXPECT_GE(sound.size(), base.size() - MostPaused) << "the music did not come back";
    EXPECT_LE(sound.size(), base.size());
    if (sound.size() < 2 * Rate) return;
    const std::vector<int16_t> tail(sound.end() - 2 * Rate, sound.end() - Rate);
    EXPECT_FALSE(Silent(tail)) << "music plays after the loss";
}

const RunOutput& Baseline() {
    static const RunOutput run = RunCase("baseline", {});
    return run;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FaultMatrix : public ::testing::TestWithParam<Case> {};

TEST(FaultMatrixBaseline, ExitsByEscWithMusicAndNothingLive) {
    const RunOutput& base = Baseline();
    ASSERT_EQ(base.result.exitCode, EscExitCode) << base.result.err;
    EXPECT_TRUE(hardening::ParseLive(base.result.err).AllZero()) << base.result.err;
    EXPECT_GT(hardening::FramesOf(base.result.err), long(EscFrame));
    EXPECT_FALSE(Silent(base.sound));
}

TEST_P(FaultMatrix, RunEndsAsItShould) {
    const Case& c = GetParam();
    const RunOutput& base = Baseline();
    const RunOutput run = RunCase(c.name, c.arguments);
    const ChildResult& r = run.result;
    const hardening::LiveLine live = hardening::ParseLive(r.err);
    const long frames = hardening::FramesOf(r.err);
    const long baseFrames = hardening::FramesOf(base.result.err);
    ASSERT_EQ(r.signal, 0) << "crashed\n" << r.err;
    static const char* const outcomeNames[] = {"fatal box", "silent", "plays", "goes on", "resumes"};
    std::printf("fault: %-32s %-9s exit %3d, %4ld frames, live %s, sound %s\n", c.name,
                outcomeNames[int(c.outcome)], r.exitCode, frames, live.AllZero() ? "none" : "LEFT",
                run.sound.empty() ? "absent" : Silent(run.sound) ? "silent" : "playing");

    switch (c.outcome) {
        case Outcome::Fatal:
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, std::string(Caption) + "\n" + c.message + "\n");
            EXPECT_EQ(frames, 0) << r.err;
            EXPECT_TRUE(live.AllZero()) << r.err;
            EXPECT_TRUE(run.sound.empty());
            break;
        case Outcome::Silent:
        case Outcome::Plays:
        case Outcome::Goes:
        case Outcome::Resumes:
            EXPECT_EQ(r.exitCode, EscExitCode) << r.err;
            EXPECT_EQ(r.out, "") << "no message box";
            EXPECT_TRUE(live.AllZero()) << r.err;
            if (c.outcome == Outcome::Goes || c.outcome == Outcome::Resumes) {
                // A skipped frame may shift the script by a frame.
                EXPECT_NEAR(double(frames), double(baseFrames), 2.0) << r.err;
            } else {
                EXPECT_EQ(frames, baseFrames) << "presented to the end of the exit fade\n" << r.err;
            }
            if (c.outcome == Outcome::Silent) EXPECT_TRUE(Silent(run.sound)) << "the sound is silent or absent";
            if (c.outcome == Outcome::Plays) EXPECT_TRUE(run.sound == base.sound) << "the music plays as without the fault";
            if (c.outcome == Outcome::Resumes) ExpectMusicBack(run.sound, base.sound);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, FaultMatrix, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(EarlySoundLoss, FaultMatrix, ::testing::ValuesIn(EarlyLossCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
