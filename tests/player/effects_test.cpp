// Effect commands and the sequencer, tick by tick on a one-channel module.
#include <functional>

#include "tests/player/player_fixture.h"

namespace {

constexpr uint8_t C4 = 49;  // XM note of C-4: pitch 48 x 128 = 6144

// One channel, instrument 1: a looping 8-bit sample of 1000 frames.
xm::Module OneChannel() {
    // The speed stays at the builder's default. Tests that do not set it count on six ticks a row,
    // so row n starts on tick 6n.
    xm::Module m;
    m.channels = 1;
    m.patterns.resize(1);
    std::vector<int32_t> values(1000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = int32_t(i % 50) - 25;
    m.instruments.push_back(xm::SimpleInstrument(values, 1, 0, 1000));
    m.instruments[0].samples[0].volume = 40;
    return m;
}

// The value of a field after the first tick and after each of count - 1
// more ticks.
std::vector<int> Ticks(int count, const std::function<int()>& field) {
    std::vector<int> values{field()};
    for (int i = 1; i < count; ++i) {
        PlayerTick();
        values.push_back(field());
    }
    return values;
}

const Channel& Ch() { return Channels[0]; }
int EffectPitch() { return Ch().effectPitch; }
int Pitch() { return Ch().pitch; }
int Volume() { return Ch().volume; }

using V = std::vector<int>;

}  // namespace

TEST_F(PlayerTest, ArpeggioCyclesThroughItsNotes) {
    xm::Module m = OneChannel();
    m.Set(0, 0, 0, {C4, 1, 0, 0x00, 0x37});
    Start(m);
    // A semitone is 128 units: 3 x 128 = 384 and 7 x 128 = 896, taken in turn with the plain note
    // every three ticks.
    EXPECT_EQ(Ticks(7, EffectPitch), (V{0, 384, 896, 0, 384, 896, 0})) << "the next row tick clears it";
}

TEST_F(PlayerTest, PortamentoUpDownAndTheirMemories) {
    xm::Module m = OneChannel();
    // A parameter counts 8 units a tick and is not applied on the row tick, so 4 gives 5 x 32 =
    // 160 a row and, in row 3, 2 gives 5 x 16 = 80.
    m.Set(0, 0, 0, {C4, 1, 0, 0x01, 4});
    m.Set(0, 1, 0, {0, 0, 0, 0x01, 0});
    m.Set(0, 2, 0, {0, 0, 0, 0x02, 0});
    m.Set(0, 3, 0, {0, 0, 0, 0x02, 2});
    Start(m);
    V pitch = Ticks(24, Pitch);
    EXPECT_EQ(pitch[0], 6144);
    EXPECT_EQ(pitch[5], 6144 + 160) << "5 later ticks of 32";
    EXPECT_EQ(pitch[11], 6144 + 320) << "parameter 0 takes the memory";
    EXPECT_EQ(pitch[17], 6144 + 320) << "portamento down has its own memory, still 0";
    EXPECT_EQ(pitch[23], 6144 + 320 - 80);
}

TEST_F(PlayerTest, TonePortamentoReachesItsTargetWithoutRetrigger) {
    xm::Module m = OneChannel();
    m.Set(0, 0, 0, {C4, 1, 0x20, 0, 0});
    // The note only sets a target of 50 x 128 = 6400. At 8 x 8 = 64 units a tick the 256 units
    // take four ticks, and the fifth must not overshoot.
    m.Set(0, 1, 0, {C4 + 2, 1, 0, 0x03, 8});
    Start(m);
    for (int i = 0; i < 5; ++i) PlayerTick();
    EXPECT_EQ(Ch().volume, 16);
    Channels[0].position = Ch().sample->start + 100;  // as if it had played on
    PlayerTick();
    EXPECT_EQ(Ch().volume, 40) << "the instrument number resets the volume";
    EXPECT_EQ(Ch().position - Ch().sample->start, 100) << "not restarted";
    V pitch{Pitch()};
    for (int i = 0; i < 5; ++i) {
        PlayerTick();
        pitch.push_back(Pitch());
    }
    EXPECT_EQ(pitch, (V{6144, 6208, 6272, 6336, 6400, 6400}));
}

TEST_F(PlayerTest, VibratoAndItsNibbleMemory) {
    xm::Module m = OneChannel();
    m.Set(0, 0, 0, {C4, 1, 0, 0x04, 0x48});
    m.Set(0, 1, 0, {0, 0, 0, 0x04, 0x00});
    // A zero nibble keeps its own old value, so 0x20 changes the speed to 2 and leaves the depth
    // at 8. The notes in rows 2 and 3 also send the wave back to position 0.
    m.Set(0, 2, 0, {C4, 0, 0, 0x04, 0x20});
    m.Set(0, 3, 0, {C4, 0, 0xB5, 0, 0});
    Start(m);
    V got = Ticks(24, EffectPitch);
    auto sine = [](int p) { return WaveformTable[p & 255]; };
    // The wave moves 4 x speed on each tick after the row tick, so row 0 ends at 4 x 4 x 5 = 80
    // and row 1 goes on from there. Rounding down comes before the negation; swapping them would
    // shift inexact results by one.
    auto expect = [&](int speed, int depth, int tick, int startPos) {
        return -FloorDiv(sine(startPos + 4 * speed * tick) * depth, 16);
    };
    for (int t = 1; t < 6; ++t) {
        EXPECT_EQ(got[t], expect(4, 8, t, 0)) << t;
        EXPECT_EQ(got[6 + t], expect(4, 8, t, 4 * 4 * 5)) << "row 1: memory, no note " << t;
        EXPECT_EQ(got[12 + t], expect(2, 8, t, 0)) << "row 2: speed 2, depth kept " << t;
        EXPECT_EQ(got[18 + t], expect(2, 5, t, 0)) << "row 3: volume column depth 5 " << t;
    }
    EXPECT_EQ(got[6], 0);
}

TEST_F(PlayerTest, TremoloOffsetsTheFinalVolumeOnly) {
    xm::Module m = OneChannel();
    m.Set(0, 0, 0, {C4, 1, 0, 0x07, 0x8F});
    Start(m);
    V tremolo = Ticks(6, [] { return int(Ch().tremoloVolume); });
    for (int t = 1; t < 6; ++t) EXPECT_EQ(tremolo[t], -FloorDiv(WaveformTable[32 * t] * 15, 64)) << t;
    EXPECT_EQ(Ch().volume, 40);
    // By tick 5 the wave is at 160, in the sine's negative half, so tremolo now adds volume and
    // the sum can pass 64. The gain follows this sum while the channel's own volume stays 40.
    int final = std::min(40 + tremolo[5], 64);  // the final volume is clamped
    EXPECT_EQ(Ch().leftGain, uint32_t(final * 7));
}

struct SlideCase {
    const char* what;
    uint8_t startVolume;  // volume column 0x10 + v
    xm::Cell second;      // row 1
    int after;            // volume at the end of row 1
};

TEST_F(PlayerTest, VolumeSlidesClampAndRemember) {
    // Ordinary slides act on the five later ticks of row 1, so 0x62 takes 5 x 2 = 10 off; the fine
    // ones, EA and EB, act once. Set volume 0x50 is 80 and is cut to 64.
    const SlideCase cases[] = {
        {"both nibbles: nothing", 40, {0, 0, 0, 0x0A, 0x33}, 40},
        {"up from 60 by 8 stops at 64", 60, {0, 0, 0, 0x0A, 0x80}, 64},
        {"down from 3 by 5 stops at 0", 3, {0, 0, 0, 0x0A, 0x05}, 0},
        {"volume column 6x", 40, {0, 0, 0x62, 0, 0}, 30},
        {"volume column 7x", 40, {0, 0, 0x71, 0, 0}, 45},
        {"fine up EA", 40, {0, 0, 0, 0x0E, 0xA3}, 43},
        {"fine down EB", 40, {0, 0, 0, 0x0E, 0xB3}, 37},
        {"fine up 0 changes nothing", 40, {0, 0, 0, 0x0E, 0xA0}, 40},
        {"set volume 0x50", 40, {0, 0, 0, 0x0C, 0x50}, 64},
        {"volume column 9x then C: C wins", 40, {0, 0, 0x94, 0x0C, 0x10}, 16},
        {"vibrato + slide", 40, {0, 0, 0, 0x06, 0x01}, 35},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.what);
        xm::Module m = OneChannel();
        m.Set(0, 0, 0, {C4, 1, uint8_t(0x10 + c.startVolume), 0, 0});
        m.Set(0, 1, 0, c.second);
        Start(m);
        for (int i = 0; i < 11; ++i) PlayerTick();
        EXPECT_EQ(Volume(), c.after);
        render::End();
    }
}

TEST_F(PlayerTest, SlideParameterZeroRepeatsTheSharedMemory) {
    xm::Module m = OneChannel();
    m.Set(0, 0, 0, {C4, 1, 0x10 + 40, 0x05, 0x02});  // tone porta + slide down 2
    m.Set(0, 1, 0, {0, 0, 0x60, 0, 0});               // volume column slide with 0
    Start(m);
    for (int i = 0; i < 11; ++i) PlayerTick();
    // Each row takes 5 x 2 off. The 0x60 in row 1 has no amount of its own and uses the 2 left by
    // effect 5.
    EXPECT_EQ(Volume(), 40 - 10 - 10);
}

TEST_F(PlayerTest, SampleOffsetMovesOrSilences) {
    xm::Module m = OneChannel();
    // Offsets count 256 frames: 3 x 256 = 768 lies inside the 900 frames, 4 x 256 = 1024 does not.
    // Row 1 has no note, so the effect acts on the one already playing.
    m.instruments[0].samples[0].values.resize(900);
    m.instruments[0].samples[0].loopKind = 0;
    m.Set(0, 0, 0, {C4, 1, 0, 0x09, 3});
    m.Set(0, 1, 0, {0, 0, 0, 0x09, 4});
    Start(m);
    EXPECT_EQ(Ch().position - Ch().sample->start, 768);
    for (int i = 0; i < 6; ++i) PlayerTick();
    EXPECT_FALSE(Ch().channelFlags & Active) << "frame 1024 is beyond 900";
}

TEST_F(PlayerTest, FineAndExtraFinePortamentos) {
    xm::Module m = OneChannel();
    m.speed = 1;
    const xm::Cell cells[] = {{C4, 1, 0, 0x21, 0x13}, {0, 0, 0, 0x21, 0x10}, {0, 0, 0, 0x21, 0x33},
                              {0, 0, 0, 0x21, 0x22}, {0, 0, 0, 0x0E, 0x12}, {0, 0, 0, 0x0E, 0x10},
                              {0, 0, 0, 0x0E, 0x23}};
    for (uint32_t r = 0; r < std::size(cells); ++r) m.Set(0, r, 0, cells[r]);
    Start(m);
    // With one tick a row, each value is the result of one cell. 0x21 moves 2 units a step: +6, +6
    // from memory, nothing for 0x33, -4. 0x0E moves 8 units a step: +16, +16 from memory, -24.
    EXPECT_EQ(Ticks(7, Pitch), (V{6150, 6156, 6156, 6152, 6168, 6184, 6160}));
}

TEST_F(PlayerTest, NoteDelayStartsTheNoteLaterOrNever) {
    // The second number is the tick on which the note starts, or -1 for never: a delay of 7 lies
    // beyond a row of six ticks.
    for (auto [param, startTick] : {std::pair<int, int>{2, 2}, {7, -1}, {0, 0}}) {
        SCOPED_TRACE(param);
        xm::Module m = OneChannel();
        m.Set(0, 0, 0, {C4, 1, 0, 0x0E, uint8_t(0xD0 + param)});
        Start(m);
        V active = Ticks(6, [] { return (Ch().channelFlags & Active) ? 1 : 0; });
        for (int t = 0; t < 6; ++t) EXPECT_EQ(active[t], startTick >= 0 && t >= startTick ? 1 : 0) << t;
        render::End();
    }
}

TEST_F(PlayerTest, PanningFromBothColumns) {
    xm::Module m = OneChannel();
    m.Set(0, 0, 0, {C4, 1, 0xC4, 0x08, 0x90});
    m.Set(0, 1, 0, {0, 0, 0xC4, 0, 0});
    Start(m);
    // The effect column wins over the volume column's 4 x 16 = 0x40, which takes hold in row 1
    // where it stands alone.
    EXPECT_EQ(Ch().panning, 0x90);
    for (int i = 0; i < 6; ++i) PlayerTick();
    EXPECT_EQ(Ch().panning, 0x40);
}

TEST_F(PlayerTest, UnsupportedEffectsChangeNothing) {
    xm::Module plain = OneChannel();
    plain.Set(0, 0, 0, {C4, 1, 0, 0, 0});
    Start(plain);
    // Pitch and volume share one number; volume stays below 100, so a change in either shows.
    // Twelve ticks also cover the row after the effect.
    V reference = Ticks(12, [] { return Ch().pitch * 100 + Ch().volume; });
    render::End();
    for (uint8_t effect : {0x0B, 0x11, 0x14, 0x15, 0x19, 0x1B, 0x1D}) {
        xm::Module m = OneChannel();
        m.Set(0, 0, 0, {C4, 1, 0, effect, 0x01});
        Start(m);
        EXPECT_EQ(Ticks(12, [] { return Ch().pitch * 100 + Ch().volume; }), reference) << int(effect);
        render::End();
    }
}
