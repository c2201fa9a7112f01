// The sound output through the headless device: start, stop and release,
// the stream it plays, and every sound step failing with its result code and
// everything made before it undone.
#include "player/output.h"
#include "tests/player/player_fixture.h"

namespace {

// The wave is 32 samples at 60 and 32 at -60, so a playing note is plainly different from silence.
xm::Module Tune() {
    xm::Module m;
    m.channels = 2;
    m.patterns.resize(1);
    std::vector<int32_t> wave(64);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = i < 32 ? 60 : -60;
    m.instruments.push_back(xm::SimpleInstrument(wave));
    // A note falls on every fourth row, alternating between the two channels: row 0 is note 37 on
    // channel 0, row 4 is 41 on channel 1, row 8 is 45 on channel 0, and row 12 is back to 37 on
    // channel 1.
    for (uint32_t row = 0; row < 64; row += 4) m.Set(0, row, row % 8 ? 1 : 0, {uint8_t(37 + row % 12), 1, 0, 0, 0});
    return m;
}

// Fault rules take a step by its index, looked up here so that the tables can use names. A
// misspelt name fails the test but still returns 0, so the case runs on with step 0.
uint32_t FailStep(const std::string& name, uint32_t call = 0) {
    const auto& names = headless::FaultStepNames();
    for (uint32_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    ADD_FAILURE() << "no step " << name;
    return 0;
}

// Each call starts from a default configuration, so a rule from one case does not carry over into
// the next.
void Configure(std::vector<headless::FailRule> failures) {
    headless::Config config;
    config.failures = std::move(failures);
    headless::Configure(config);
}

bool NothingLive() {
    headless::Counts c = headless::LiveCounts();
    return c.globalBlocks == 0 && c.events == 0 && c.threads == 0 && c.directSound == 0 &&
           c.soundBuffers == 0 && c.notifies == 0;
}

}  // namespace

TEST_F(PlayerTest, StartStopAndFreeInEveryOrder) {
    EXPECT_EQ(StartPlayback(), 1u) << "nothing loaded";
    StopPlayback();
    FreeModule();
    ASSERT_EQ(LoadWithOutput(Tune()), 0u) << message;
    EXPECT_EQ(StartPlayback(), 0u);
    EXPECT_EQ(StartPlayback(), 1u) << "already playing";
    // At a half of one second, 2.5 s runs past the end of the two-second buffer, so the stop comes
    // after it has wrapped.
    headless::AdvanceMicros(2500000);
    StopPlayback();
    StopPlayback();
    EXPECT_EQ(PlayerFlags & Playing, 0);
    EXPECT_EQ(StartPlayback(), 0u) << "again after a stop";
    StopPlayback();
    FreeModule();
    FreeModule();
    EXPECT_TRUE(NothingLive());
}

TEST_F(PlayerTest, ThePlayedStreamIsWhatTheRendererMakes) {
    xm::Module m = Tune();
    ASSERT_EQ(Load(m), 0u) << message;
    render::Begin();
    std::vector<uint8_t> rendered;
    render::Render(44100 * 3, rendered);
    render::End();

    Configure({});  // the device captures the first stream buffer made after this
    ASSERT_EQ(LoadWithOutput(m), 0u) << message;
    ASSERT_EQ(StartPlayback(), 0u);
    headless::AdvanceMicros(3000000);
    StopPlayback();
    const std::vector<uint8_t>& played = headless::PlayedSound();
    // Two of the three seconds must have been played: 44100 frames x 2 bytes x 2 s = 176400 bytes
    // of 16-bit mono. The comparison then covers the shorter of the two streams.
    ASSERT_GE(played.size(), size_t(44100 * 2 * 2));
    size_t n = std::min(played.size(), rendered.size());
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + n, rendered.begin()));
    // Two silent streams would compare equal as well, so at least one byte must be non-zero.
    bool sound = false;
    for (size_t i = 0; i < n; i += 2) sound = sound || played[i] || played[i + 1];
    EXPECT_TRUE(sound) << "not silence";
}

TEST_F(PlayerTest, OutputFormats) {
    struct Case {
        bool stereo, eightBit;
        uint32_t rate, half;
    };
    // A half holds one second: 44100 frames x 4 bytes = 176400 for 16-bit stereo, and 22050 x 1
    // for 8-bit mono.
    for (Case c : {Case{true, false, 44100, 176400}, Case{false, true, 22050, 22050}}) {
        render::Settings s;
        s.stereo = c.stereo;
        s.eightBit = c.eightBit;
        s.rate = c.rate;
        ASSERT_EQ(LoadWithOutput(Tune(), s), 0u) << message;
        EXPECT_EQ(HalfSize, c.half) << "LongBuffer: two seconds";
        FreeModule();
    }
}

TEST_F(PlayerTest, EverySoundStepCanFail) {
    struct Case {
        const char* step;
        uint32_t call;
        PlayerResult load, start;
    };
    // The numbered calls of CreateEvent and GlobalAlloc fail one at a time, so a later one leaves
    // more for the load to undo. Rows with PlayerOk twice are steps whose failure playback must
    // survive.
    const Case cases[] = {
        {"DirectSoundCreate", 0, NoSoundDevice, NothingToStart},
        {"DirectSound.SetCooperativeLevel", 0, NoSoundDevice, NothingToStart},
        {"CreateSoundBuffer.stream", 0, NoSoundDevice, NothingToStart},
        {"CreateEvent", 1, NoSoundEvent, NothingToStart},
        {"CreateEvent", 2, NoSoundEvent, NothingToStart},
        {"CreateEvent", 3, NoSoundEvent, NothingToStart},
        {"QueryInterface.notify", 0, NoNotifyInterface, NothingToStart},
        {"GlobalAlloc", 1, OutOfMemory, NothingToStart},
        {"GlobalAlloc", 2, OutOfMemory, NothingToStart},
        {"GlobalAlloc", 3, OutOfMemory, NothingToStart},
        {"GlobalAlloc", 4, OutOfMemory, NothingToStart},
        {"CreateSoundBuffer.primary", 0, PlayerOk, PlayerOk},
        {"SetFormat", 0, PlayerOk, PlayerOk},
        {"SetNotificationPositions", 0, PlayerOk, PlayerOk},
        {"CreateThread", 0, PlayerOk, NoPlayerThread},
        {"Play", 0, PlayerOk, PlayRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + "@" + std::to_string(c.call));
        Configure({{FailStep(c.step), c.call}});
        EXPECT_EQ(LoadWithOutput(Tune()), c.load) << message;
        // A failed load has to clean up after itself: the counts are checked before any
        // FreeModule.
        if (c.load != 0) {
            EXPECT_TRUE(PlayerFlags & NotLoaded);
            EXPECT_TRUE(NothingLive()) << headless::FormatCounts(headless::LiveCounts());
            continue;
        }
        EXPECT_EQ(StartPlayback(), c.start);
        // A failed start undoes only its own work; the module stays loaded until FreeModule below
        // releases it.
        if (c.start != 0) {
            EXPECT_EQ(headless::LiveCounts().threads, 0u) << "the thread is ended";
            EXPECT_FALSE(PlayerFlags & NotLoaded) << "still loaded";
        }
        FreeModule();
        EXPECT_TRUE(NothingLive()) << headless::FormatCounts(headless::LiveCounts());
    }
}
