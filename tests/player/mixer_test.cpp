// The mixer: its routines on hand-made voices, the conversion to 16 and 8
// bits, and the tick landing every SamplesPerTick frames across halves.
#include <cstring>

#include "tests/player/player_fixture.h"

namespace {

// A silent module whose channels the tests set up by hand.
xm::Module Quiet(uint16_t channels = 2) {
    xm::Module m;
    m.channels = channels;
    m.patterns.resize(1);
    return m;
}

// A voice over data (guard sample included as the last entry).
struct SampleVoice {
    std::vector<int16_t> data;
    SampleRecord record{};
    void Place(Channel& channel, bool loops, uint32_t loopFrames, uint32_t stepInt, uint32_t stepFrac,
               uint32_t gain, uint32_t at = 0) {
        record.start = data.data();
        record.end = data.data() + data.size() - 1;
        record.sampleFlags = loops ? SampleLoops : 0;
        record.loopLength = loopFrames * 2;
        channel.sample = &record;
        channel.position = data.data() + at;
        channel.positionFrac = 0;
        channel.stepInt = stepInt;
        channel.stepFrac = stepFrac;
        channel.leftGain = gain;
        channel.rightGain = gain * 2;
        channel.channelFlags = Active;
    }
};

std::vector<int16_t> Mix16(uint32_t frames) {
    std::vector<uint8_t> bytes(frames * 2);
    MixFrames(bytes.data(), frames);
    std::vector<int16_t> out(frames);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

}  // namespace

TEST_F(PlayerTest, SilenceIsZeroOrHalfScale) {
    for (bool eightBit : {false, true}) {
        render::Settings settings;
        settings.eightBit = eightBit;
        Start(Quiet(), settings);
        std::vector<uint8_t> out(eightBit ? 2000 : 4000, 0x55);
        MixFrames(out.data(), 2000);
        for (uint8_t b : out) ASSERT_EQ(b, eightBit ? 0x80 : 0x00);
        render::End();
    }
}

TEST_F(PlayerTest, ConversionShiftsAndClips) {
    struct Case {
        int16_t sample;
        uint32_t gain;
        int16_t out16;
        uint8_t out8;
    };
    // accumulator = sample x gain; 16-bit: >> 10 (floor); 8-bit: >> 18, XOR 0x80.
    const Case cases[] = {{1024, 1, 1, 0x80},         {-1, 1, -1, 0x7F},
                          {32767, 1024, 32767, 0xFF}, {-32768, 1024, -32768, 0x00},
                          {16384, 2048, 32767, 0xFF}, {-16384, 2048, -32768, 0x00},
                          {1024, 448, 448, 0x81}};
    for (bool eightBit : {false, true}) {
        render::Settings settings;
        settings.eightBit = eightBit;
        Start(Quiet(1), settings);
        for (const Case& c : cases) {
            SampleVoice v{{c.sample, c.sample}};
            v.Place(Channels[0], true, 1, 1, 0, c.gain);
            uint8_t out[2];
            MixFrames(out, 1);
            if (eightBit) {
                EXPECT_EQ(out[0], c.out8) << c.sample << " x " << c.gain;
            } else {
                EXPECT_EQ(int16_t(out[0] | out[1] << 8), c.out16) << c.sample << " x " << c.gain;
            }
        }
        render::End();
    }
}

TEST_F(PlayerTest, NonLoopingEndZeroFillsForTheChannelsAfter) {
    Start(Quiet(2));
    SampleVoice first{{1024, 2048, 3072, 3072}};
    SampleVoice second{std::vector<int16_t>(101, 1024)};
    first.Place(Channels[0], false, 0, 1, 0, 1);
    second.Place(Channels[1], true, 100, 1, 0, 2);
    std::vector<int16_t> out = Mix16(6);
    EXPECT_EQ(out, (std::vector<int16_t>{1 + 2, 2 + 2, 3 + 2, 2, 2, 2}));
    EXPECT_FALSE(Channels[0].channelFlags & Active);
    EXPECT_EQ(Channels[0].position, first.data.data()) << "not written back at the end";
}

TEST_F(PlayerTest, LoopsWrapByTheOvershoot) {
    Start(Quiet(1));
    // 10 frames, loop over the last 4 (6..9); step 3.
    SampleVoice v{{0, 1024, 2048, 3072, 4096, 5120, 6144, 7168, 8192, 9216, 6144}};
    v.Place(Channels[0], true, 4, 3, 0, 1);
    EXPECT_EQ(Mix16(6), (std::vector<int16_t>{0, 3, 6, 9, 8, 7})) << "9 + 3 = 12 -> 8; 11 -> 7";
    // A step longer than the loop still lands inside it.
    v.Place(Channels[0], true, 2, 7, 0, 1, 8);
    std::vector<int16_t> out = Mix16(4);
    for (size_t i = 1; i < out.size(); ++i) EXPECT_TRUE(out[i] == 8 || out[i] == 9) << out[i];
    EXPECT_GE(Channels[0].position, v.record.end - 2);
    EXPECT_LT(Channels[0].position, v.record.end);
}

TEST_F(PlayerTest, InterpolationAtHalfSteps) {
    render::Settings stereo;
    stereo.stereo = true;
    Start(Quiet(1), stereo);
    SampleVoice v{{0, -3, 5, 5}};
    v.Place(Channels[0], false, 0, 0, 0x80000000u, 1024);  // gains 1024 and 2048
    std::vector<uint8_t> bytes(8 * 4);
    MixFrames(bytes.data(), 8);
    std::vector<int16_t> out(16);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    // Every frame twice, the second s0 + 2 x floor((s1 - s0) / 4): rounded
    // towards minus infinity (-3 / 4 gives -2, not 0). Then the end: zeros.
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, -2, -4, -3, -6, 1, 2, 5, 10, 5, 10, 0, 0, 0, 0}));
}

TEST_F(PlayerTest, TicksLandEverySamplesPerTickAcrossHalves) {
    xm::Module m = Quiet(1);
    ASSERT_EQ(Load(m), 0u) << message;
    uint64_t frames = 0;
    std::vector<uint64_t> at;
    render::Begin([&] { at.push_back(frames); });
    // Fill in pieces that do not divide 882: the ticks still land on multiples.
    std::vector<uint8_t> out(2 * 1000);
    for (int i = 0; i < 90; ++i) {
        MixFrames(out.data(), 1000);
        frames += 1000;
    }
    ASSERT_EQ(at.size(), 1 + 90000 / 882u);
    EXPECT_EQ(at[0], 0u) << "the first tick before anything is mixed";
    for (size_t i = 1; i < at.size(); ++i) {
        uint64_t tickFrame = 882 * i;
        EXPECT_EQ(at[i], (tickFrame + 999) / 1000 * 1000 - 1000) << "tick " << i << " inside piece";
    }
    EXPECT_EQ(TickSamplesLeft, 882 - 90000 % 882);
}
