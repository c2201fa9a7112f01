// Note triggering, key-off, envelopes, auto-vibrato, fade-out and the mixer
// values.
#include "tests/player/player_fixture.h"

namespace {

const Channel& Ch() { return Channels[0]; }

// Pads the first sample to 4000 frames, so the instrument passed in must already have one. Speed 3
// makes a row three ticks long.
xm::Module WithInstrument(xm::Instrument inst) {
    xm::Module m;
    m.channels = 1;
    m.speed = 3;
    m.patterns.resize(1);
    inst.samples[0].values.resize(4000, 3);
    inst.samples[0].loopLength = 4000;
    inst.samples[0].volume = 50;
    inst.samples[0].panning = 60;
    m.instruments.push_back(inst);
    return m;
}

}  // namespace

TEST_F(PlayerTest, TriggerVolumeAndInstrumentMemory) {
    xm::Module m = WithInstrument(xm::SimpleInstrument({1}));
    m.Set(0, 0, 0, {49, 1, 0, 0, 0});
    m.Set(0, 1, 0, {0, 0, 0x20, 0, 0});
    m.Set(0, 2, 0, {51, 0, 0, 0, 0});
    m.Set(0, 3, 0, {0, 1, 0, 0, 0});
    m.Set(0, 4, 0, {52, 9, 0, 0, 0});
    m.Set(0, 5, 0, {53, 0, 0, 0, 0});
    Start(m);
    // Start has already run row 0's first tick, so no PlayerTick is needed before these checks.
    EXPECT_EQ(Ch().channelFlags & Active, Active);
    EXPECT_EQ(Ch().volume, 50);
    EXPECT_EQ(Ch().panning, 60);
    EXPECT_EQ(Ch().envVolume, 64);
    EXPECT_EQ(Ch().envPanning, 32);
    EXPECT_EQ(Ch().fadeVolume, 32768u);
    EXPECT_EQ(Ch().pitch, 48 * 128);
    // Six ticks pass row 1, where 0x20 sets volume 0x20 - 0x10 = 16, and land on row 2. Its note
    // has no instrument number, so only the pitch changes.
    for (int i = 0; i < 6; ++i) PlayerTick();
    EXPECT_EQ(Ch().volume, 16);
    EXPECT_EQ(Ch().pitch, 50 * 128) << "instrument 1 again, volume kept";
    // Ticks leave the position alone, so a marker of 7 frames survives until row 3 unless the lone
    // instrument number restarts the sample.
    Channels[0].position = Ch().sample->start + 7;
    for (int i = 0; i < 3; ++i) PlayerTick();
    EXPECT_EQ(Ch().volume, 50) << "instrument alone: default volume";
    EXPECT_EQ(Ch().position - Ch().sample->start, 7) << "and no restart";
    for (int i = 0; i < 3; ++i) PlayerTick();
    EXPECT_FALSE(Ch().channelFlags & Active) << "instrument 9 does not exist";
    for (int i = 0; i < 3; ++i) PlayerTick();
    EXPECT_FALSE(Ch().channelFlags & Active) << "and stays remembered";
}

TEST_F(PlayerTest, KeyOffWithAndWithoutVolumeEnvelope) {
    xm::Module plain = WithInstrument(xm::SimpleInstrument({1}));
    plain.Set(0, 0, 0, {49, 1, 0, 0, 0});
    plain.Set(0, 1, 0, {97, 0, 0, 0, 0});
    Start(plain);
    for (int i = 0; i < 3; ++i) PlayerTick();
    EXPECT_EQ(Ch().channelFlags, 0) << "silenced on the key-off row tick";
    render::End();

    xm::Instrument inst = xm::SimpleInstrument({1});
    inst.volume.points = {{0, 64}, {2, 32}};
    inst.volume.type = 1 | 2;
    inst.volume.sustain = 0;
    // Taken off 32768 on each tick from the key-off on: 22768, 12768, 2768. The next step is
    // larger than what is left, so the value stops at 0 and the channel goes inactive.
    inst.fadeout = 10000;
    xm::Module m = WithInstrument(inst);
    m.Set(0, 0, 0, {49, 1, 0, 0, 0});
    m.Set(0, 1, 0, {97, 0, 0, 0, 0});
    Start(m);
    PlayerTick();
    PlayerTick();
    EXPECT_EQ(Ch().volEnvPos, 0) << "held at the sustain point";
    PlayerTick();  // key-off row tick: released, advanced, faded
    EXPECT_EQ(Ch().channelFlags & (Active | Released), Active | Released);
    EXPECT_EQ(Ch().volEnvPos, 1);
    EXPECT_EQ(Ch().envVolume, 48);
    EXPECT_EQ(Ch().fadeVolume, 22768u);
    PlayerTick();
    PlayerTick();
    EXPECT_EQ(Ch().fadeVolume, 2768u);
    EXPECT_EQ(Ch().envVolume, 32) << "the envelope stops at its last value";
    PlayerTick();
    EXPECT_EQ(Ch().fadeVolume, 0u);
    EXPECT_FALSE(Ch().channelFlags & Active);
}

TEST_F(PlayerTest, KeyOffAfterAnEnvelopeEndedAtZeroSilencesAtOnce) {
    xm::Instrument inst = xm::SimpleInstrument({1});
    // Values 64, 32, 0 give a length of 3. An envelope at zero leaves the channel active; it takes
    // row 2's key-off, on the sixth tick, to end it.
    inst.volume.points = {{0, 64}, {2, 0}};
    inst.volume.type = 1;
    xm::Module m = WithInstrument(inst);
    m.Set(0, 0, 0, {49, 1, 0, 0, 0});
    m.Set(0, 2, 0, {97, 0, 0, 0, 0});
    Start(m);
    for (int i = 0; i < 5; ++i) PlayerTick();
    EXPECT_EQ(Ch().envVolume, 0);
    EXPECT_EQ(Ch().volEnvPos, 3) << "stopped at the length";
    EXPECT_TRUE(Ch().channelFlags & Active);
    PlayerTick();
    EXPECT_FALSE(Ch().channelFlags & Active);
}

TEST_F(PlayerTest, EnvelopeLoopsShowTheEndValueOneTick) {
    xm::Instrument inst = xm::SimpleInstrument({1});
    // Expands to 0, 10, 20, 30, 40. The loop runs from position 2 (20) to position 4 (40), so 40
    // lasts one tick before 20 returns, a cycle of three ticks. Panning has no loop and holds its
    // last value.
    inst.volume.points = {{0, 0}, {2, 20}, {4, 40}};
    inst.volume.type = 1 | 4;
    inst.volume.loopStart = 1;
    inst.volume.loopEnd = 2;
    inst.panning.points = {{0, 0}, {2, 64}};
    inst.panning.type = 1;
    xm::Module m = WithInstrument(inst);
    m.Set(0, 0, 0, {49, 1, 0, 0, 0});
    Start(m);
    std::vector<int> volume{Ch().envVolume}, panning{Ch().envPanning};
    for (int i = 0; i < 7; ++i) {
        PlayerTick();
        volume.push_back(Ch().envVolume);
        panning.push_back(Ch().envPanning);
    }
    EXPECT_EQ(volume, (std::vector<int>{0, 10, 20, 30, 40, 20, 30, 40}));
    EXPECT_EQ(panning, (std::vector<int>{0, 32, 64, 64, 64, 64, 64, 64}));
}

TEST_F(PlayerTest, AutoVibratoSweepsIn) {
    xm::Instrument inst = xm::SimpleInstrument({1});
    inst.vibratoSweep = 10;
    inst.vibratoDepth = 8;
    inst.vibratoRate = 16;
    inst.vibratoType = 1;  // square: 255 for the first half
    xm::Module m = WithInstrument(inst);
    m.Set(0, 0, 0, {49, 1, 0, 0, 0});
    Start(m);
    std::vector<int> ramp, pitch;
    for (int i = 0; i < 11; ++i) {
        PlayerTick();
        ramp.push_back(Ch().autoVibratoRamp);
        pitch.push_back(Ch().autoVibratoPitch);
    }
    EXPECT_EQ(std::vector<int>(ramp.begin(), ramp.begin() + 4), (std::vector<int>{1, 26, 51, 77}));
    EXPECT_EQ(pitch[0], FloorDiv(31 * 1, 256)) << "255 x 8 / 64 = 31, times 1/256";
    // Rounding down makes the two halves of the square 31 and -32. Rate 16 puts the ninth tick at
    // position 9 x 16 = 144, past the middle at 128. There -32 x 204 / 256 = -25.5 becomes -26,
    // where plain integer division would give -25.
    EXPECT_EQ(pitch[8], FloorDiv(-32 * 204, 256)) << "position 144: the square's low half, ramp 204";
    EXPECT_EQ(pitch[9], -32) << "full depth from the tenth tick";
}

TEST_F(PlayerTest, MixValues) {
    xm::Module m = WithInstrument(xm::SimpleInstrument({1}));
    m.instruments[0].samples[0].panning = 128;
    m.Set(0, 0, 0, {49, 1, 0x30, 0, 0});
    render::Settings stereo;
    stereo.stereo = true;
    Start(m, stereo);
    EXPECT_EQ(Ch().leftGain, 32u * 7);
    EXPECT_EQ(Ch().rightGain, 32u * 7);
    EXPECT_EQ(Ch().stepInt, 0u);
    EXPECT_EQ(Ch().stepFrac, uint32_t((uint64_t(8363) << 32) / 44100));

    const struct {
        uint8_t panning, envPanning;
        // One side stays at the full 32 while the other is lowered. In the last row the envelope,
        // 16 above its centre of 32, moves panning 64 to 96, and the right side gets 32 x 96 / 128
        // = 24.
        uint32_t left, right;
    } pans[] = {{128, 64, 0, 32}, {0, 32, 32, 0}, {255, 32, 1, 32}, {64, 48, 32, 24}};
    for (auto p : pans) {
        Channels[0].panning = p.panning;
        Channels[0].envPanning = p.envPanning;
        UpdateMixValues(Channels[0]);
        EXPECT_EQ(Ch().leftGain, p.left * 7) << int(p.panning) << " " << int(p.envPanning);
        EXPECT_EQ(Ch().rightGain, p.right * 7) << int(p.panning) << " " << int(p.envPanning);
    }
    // Pitches outside the range are held at its ends. 522 is 8363 / 16 rounded down, four octaves
    // of 1536 units below pitch 6144, so -5000 sounds like pitch 0. The upper rate exceeds 44100:
    // stepInt becomes 12 and the remainder 37602 makes the fraction.
    for (auto [pitch, hz] : {std::pair<int, uint32_t>{-5000, 522}, {20000, 566802}}) {
        Channels[0].pitch = pitch;
        UpdateMixValues(Channels[0]);
        EXPECT_EQ(Ch().stepInt, hz / 44100);
        EXPECT_EQ(Ch().stepFrac, uint32_t((uint64_t(hz % 44100) << 32) / 44100));
    }
}
