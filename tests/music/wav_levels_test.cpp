// The level measurements that judge the mix.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/support/temp_folder.h"
#include "tools/compose/wav_levels.h"

namespace {

using compose::Levels;
using compose::MeasureLevels;

// Feeds sounds with known answers to the level meter, the mix limits and the WAV readers. Square
// supplies waves whose RMS, mean and clipping can be worked out by hand, and MeasureLevels turns
// them into the Levels that CheckMixLimits judges. For the readers, WriteWav builds small files,
// with Bytes16 laying out the 16-bit samples, and the tests compare what is read back.
std::vector<int16_t> Square(size_t n, int16_t amp, size_t half) {
    std::vector<int16_t> s(n);
    // The wave starts high and flips every half samples, so half must not be zero. An amp of
    // -32768 has no positive twin in 16 bits.
    for (size_t i = 0; i < n; ++i) s[i] = (i / half) % 2 ? static_cast<int16_t>(-amp) : amp;
    return s;
}

TEST(WavLevels, PeakRmsAndClipping) {
    struct Case {
        int16_t amp;
        double rmsDb;
        size_t clipped;
    };
    // A square wave's RMS is its amplitude: 20 log10(16384 / 32768) = -6.02 dB, and 3277 / 32768
    // is about a tenth, so -20 dB.
    const Case cases[] = {
        {16384, -6.02, 0},       // half scale
        {3277, -20.0, 0},        // the quiet limit
        {32767, 0.0, 44100},     // every sample at the positive or negative top counts
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> s = Square(44100, c.amp, 50);
        const Levels l = MeasureLevels(s.data(), s.size(), 44100);
        EXPECT_EQ(l.peak, c.amp);
        EXPECT_NEAR(l.rmsDb, c.rmsDb, 0.02) << c.amp;
        // The 44100 samples hold 441 periods of 50 high and 50 low. At 32767 only the high ones
        // count, as -32767 is one short of the bottom, which gives 22050.
        EXPECT_EQ(l.clipped, c.amp == 32767 ? s.size() / 2 : 0u) << c.amp;
    }
    const int16_t bottom[] = {-32768, 0, 100};
    EXPECT_EQ(MeasureLevels(bottom, 3, 44100).clipped, 1u);
    // 8-bit data widened: 255 becomes 32512, its top.
    const int16_t eightBit[] = {-32768, 32512, 32256, 0};
    EXPECT_EQ(MeasureLevels(eightBit, 4, 44100).clipped, 1u);
    // With the 8-bit top, 32512 counts as well as -32768, while 32256, one 8-bit step lower, does
    // not.
    EXPECT_EQ(MeasureLevels(eightBit, 4, 44100, compose::Top8Bit).clipped, 2u);
}

TEST(WavLevels, LongestSilenceIsTheLongestQuietRun) {
    std::vector<int16_t> s = Square(44100 * 4, 8000, 40);
    for (size_t i = 1000; i < 1000 + 22050; ++i) s[i] = static_cast<int16_t>(i % 2 ? 20 : -20);  // below threshold
    // Loud samples 23050 to 59999 keep the two quiet runs apart, so the answer is this run's 1.13
    // seconds and not the sum of both.
    for (size_t i = 60000; i < 60000 + 50000; ++i) s[i] = 0;
    const Levels l = MeasureLevels(s.data(), s.size(), 44100);
    EXPECT_NEAR(l.longestSilence, 50000.0 / 44100, 1e-9);
    EXPECT_TRUE(compose::CheckMixLimits(l).find("silence") != std::string::npos);
}

TEST(WavLevels, LimitsAcceptAGoodMixAndNameEachFault) {
    Levels good;
    good.rmsDb = -15;
    good.clippedShare = 0.00005;
    good.longestSilence = 0.2;
    EXPECT_EQ(compose::CheckMixLimits(good), "");
    // Each copy puts one field just past its limit and leaves the rest good, so the named fault
    // must come from that field.
    Levels loud = good, quiet = good, clipped = good;
    loud.rmsDb = -11.9;
    quiet.rmsDb = -20.1;
    clipped.clippedShare = 0.00011;
    EXPECT_NE(compose::CheckMixLimits(loud).find("RMS"), std::string::npos);
    EXPECT_NE(compose::CheckMixLimits(quiet).find("RMS"), std::string::npos);
    EXPECT_NE(compose::CheckMixLimits(clipped).find("clipped"), std::string::npos);
}

TEST(WavLevels, MeanIsTheDcOffsetWholeAndPerSecond) {
    // A second around +8192 (a quarter of full scale), then a second around 0.
    std::vector<int16_t> s = Square(44100 * 2, 4000, 30);
    // The wave cancels within each second (44100 / 60 = 735 whole periods), so the shift alone
    // sets the mean: 8192 / 32768 = 0.25 in the first second, 0.125 over both.
    for (size_t i = 0; i < 44100; ++i) s[i] = static_cast<int16_t>(s[i] + 8192);
    const Levels l = MeasureLevels(s.data(), s.size(), 44100);
    EXPECT_NEAR(l.mean, 0.125, 1e-4);
    EXPECT_NEAR(l.windowMeanLow, 0.0, 1e-4);
    EXPECT_NEAR(l.windowMeanHigh, 0.25, 1e-4);
    const std::string failed = compose::CheckMixLimits(l);
    EXPECT_NE(failed.find("mean (DC offset)"), std::string::npos) << failed;
    EXPECT_NE(failed.find("window"), std::string::npos) << failed;

    // Shorter than a second: the whole part is the one window.
    const int16_t shortPart[] = {-3276, -3276, 0, 0};
    const Levels p = MeasureLevels(shortPart, 4, 44100);
    // The average is -6552 / 4 = -1638, and -1638 / 32768 is about -0.05.
    EXPECT_NEAR(p.mean, -0.05, 1e-4);
    EXPECT_DOUBLE_EQ(p.windowMeanLow, p.mean);
    EXPECT_DOUBLE_EQ(p.windowMeanHigh, p.mean);

    Levels good;
    good.rmsDb = -15;
    good.mean = -0.0019;
    good.windowMeanLow = -0.0099;
    good.windowMeanHigh = 0.0099;
    EXPECT_EQ(compose::CheckMixLimits(good), "");
    Levels offset = good, window = good;
    offset.mean = 0.0021;
    window.windowMeanLow = -0.0101;
    EXPECT_NE(compose::CheckMixLimits(offset).find("mean (DC offset)"), std::string::npos);
    EXPECT_NE(compose::CheckMixLimits(window).find("window"), std::string::npos);
}

// A canonical PCM WAV of the given channels and sample width around data.
void WriteWav(const std::string& path, uint16_t channels, uint16_t bits, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    // Numbers go out in the host's byte order, so the file is right only on a little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(data.size());
    const uint16_t frame = static_cast<uint16_t>(channels * bits / 8);
    // The 36 covers what stands between the RIFF size field and the data: 4 bytes for WAVE, 24 for
    // the fmt chunk and 8 for the data chunk's header.
    out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(channels);
    u32(22050), u32(22050u * frame), u16(frame), u16(bits);
    out.write("data", 4), u32(bytes);
    out.write(reinterpret_cast<const char*>(data.data()), bytes);
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    for (int16_t v : samples) {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return b;
}

TEST(WavLevels, ReadsMonoAndFoldsStereo) {
    const std::string path = support::TempFolder("levels") + "/levels.wav";
    std::vector<int16_t> got;
    uint32_t rate = 0;
    std::string error;
    WriteWav(path, 1, 16, Bytes16({1, -2, 3}));
    ASSERT_TRUE(compose::ReadWav(path, got, rate, error)) << error;
    EXPECT_EQ(got, (std::vector<int16_t>{1, -2, 3}));
    EXPECT_EQ(rate, 22050u);
    WriteWav(path, 2, 16, Bytes16({100, 300, -10, -30}));
    ASSERT_TRUE(compose::ReadWav(path, got, rate, error)) << error;
    // Each stereo pair becomes its average: (100 + 300) / 2 = 200 and (-10 - 30) / 2 = -20.
    EXPECT_EQ(got, (std::vector<int16_t>{200, -20}));
    std::remove(path.c_str());
}

// 8-bit data is unsigned around 128 and measures on the 16-bit scale; each
// channel of a stereo file is kept apart.
TEST(WavLevels, ReadsEightBitAndEachChannel) {
    const std::string path = support::TempFolder("levels8") + "/levels.wav";
    struct Case {
        uint16_t channels, bits;
        std::vector<uint8_t> data;
        std::vector<std::vector<int16_t>> expected;
    };
    // An 8-bit value v maps to (v - 128) x 256, so 0 gives -32768 and 129 gives 256. The second
    // case splits the same four bytes into the frames (128, 0) and (255, 129).
    const Case cases[] = {
        {1, 8, {128, 0, 255, 129}, {{0, -32768, 32512, 256}}},
        {2, 8, {128, 0, 255, 129}, {{0, 32512}, {-32768, 256}}},
        {2, 16, Bytes16({100, 300, -10, -30}), {{100, -10}, {300, -30}}},
    };
    for (const Case& c : cases) {
        WriteWav(path, c.channels, c.bits, c.data);
        compose::WavSound sound;
        std::string error;
        ASSERT_TRUE(compose::ReadWavChannels(path, sound, error)) << error;
        EXPECT_EQ(sound.bits, c.bits);
        EXPECT_EQ(sound.rate, 22050u);
        EXPECT_EQ(sound.channels, c.expected) << c.channels << " channels, " << c.bits << "-bit";
    }
    WriteWav(path, 1, 24, {0, 0, 0});
    compose::WavSound sound;
    std::string error;
    EXPECT_FALSE(compose::ReadWavChannels(path, sound, error));
    EXPECT_NE(error.find("need 8-bit or 16-bit mono or stereo"), std::string::npos) << error;
    std::remove(path.c_str());
}

}  // namespace
