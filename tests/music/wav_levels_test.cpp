// The level measurements that judge the mix.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/support/temp_folder.h"
#include "tools/compose/wav_levels.h"

namespace {

using compose::Levels;
using compose::MeasureLevels;

std::vector<int16_t> Square(size_t n, int16_t amp, size_t half) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = (i / half) % 2 ? static_cast<int16_t>(-amp) : amp;
    return s;
}

TEST(WavLevels, PeakRmsAndClipping) {
    struct Case {
        int16_t amp;
        double rmsDb;
        size_t clipped;
    };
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
        EXPECT_EQ(l.clipped, c.amp == 32767 ? s.size() / 2 : 0u) << c.amp;
    }
    const int16_t bottom[] = {-32768, 0, 100};
    EXPECT_EQ(MeasureLevels(bottom, 3, 44100).clipped, 1u);
}

TEST(WavLevels, LongestSilenceIsTheLongestQuietRun) {
    std::vector<int16_t> s = Square(44100 * 4, 8000, 40);
    for (size_t i = 1000; i < 1000 + 22050; ++i) s[i] = static_cast<int16_t>(i % 2 ? 20 : -20);  // below threshold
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
    Levels loud = good, quiet = good, clipped = good;
    loud.rmsDb = -11.9;
    quiet.rmsDb = -20.1;
    clipped.clippedShare = 0.00011;
    EXPECT_NE(compose::CheckMixLimits(loud).find("RMS"), std::string::npos);
    EXPECT_NE(compose::CheckMixLimits(quiet).find("RMS"), std::string::npos);
    EXPECT_NE(compose::CheckMixLimits(clipped).find("clipped"), std::string::npos);
}

TEST(WavLevels, ReadsMonoAndFoldsStereo) {
    const std::string path = support::TempFolder("levels") + "/levels.wav";
    auto write = [&](uint16_t channels, const std::vector<int16_t>& data) {
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        const uint32_t bytes = static_cast<uint32_t>(data.size() * 2);
        out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(channels);
        u32(22050), u32(22050u * 2 * channels), u16(static_cast<uint16_t>(2 * channels)), u16(16);
        out.write("data", 4), u32(bytes);
        out.write(reinterpret_cast<const char*>(data.data()), bytes);
    };
    std::vector<int16_t> got;
    uint32_t rate = 0;
    std::string error;
    write(1, {1, -2, 3});
    ASSERT_TRUE(compose::ReadWav(path, got, rate, error)) << error;
    EXPECT_EQ(got, (std::vector<int16_t>{1, -2, 3}));
    EXPECT_EQ(rate, 22050u);
    write(2, {100, 300, -10, -30});
    ASSERT_TRUE(compose::ReadWav(path, got, rate, error)) << error;
    EXPECT_EQ(got, (std::vector<int16_t>{200, -20}));
    std::remove(path.c_str());
}

}  // namespace
