// The frequency and waveform tables' telling rows.
#include <gtest/gtest.h>

#include <cmath>

#include "player/records.h"

// Checks chosen entries of FrequencyTable and WaveformTable against known values, and the order of
// the whole frequency table. Each test calls BuildPitchTables first, so either can run alone.
TEST(PitchTables, FrequencyRows) {
    BuildPitchTables();
    const std::pair<int, uint32_t> rows[] = {{0, 522},      {1, 522},       {2, 523},
                                             {128, 553},    {1536, 1045},   {6144, 8363},
                                             {6272, 8860},  {7680, 16726},  {15487, 566802}};
    for (auto [index, hz] : rows) EXPECT_EQ(FrequencyTable[index], hz) << index;
    // The chosen rows would miss a dip between them. Equal neighbours must pass, as entries 0 and
    // 1 are both 522.
    for (int i = 1; i < FrequencyTableSize; ++i) ASSERT_LE(FrequencyTable[i - 1], FrequencyTable[i]) << i;
}

// The table is built an octave at a time; every entry is the one a power
// of its own gives: 8363 Hz x 2^(index / 1536), rounded, divided by 16.
TEST(PitchTables, EveryEntryIsItsOwnPower) {
    BuildPitchTables();
    for (int i = 0; i < FrequencyTableSize; ++i)
        ASSERT_EQ(FrequencyTable[i], static_cast<uint32_t>(std::llround(8363.0 * std::pow(2.0, i / 1536.0))) >> 4) << i;
}

TEST(PitchTables, WaveformRows) {
    BuildPitchTables();
    struct Row {
        int row, p, value;
    };
    const Row rows[] = {{0, 0, 0},     {0, 1, 6},      {0, 32, 180},  {0, 64, 255},  {0, 128, 0},
                        {0, 192, -255}, {0, 255, -6},  {1, 0, 255},   {1, 127, 255}, {1, 128, -255},
                        {2, 0, 0},     {2, 1, -2},     {2, 127, -254}, {2, 128, 255}, {2, 255, 1},
                        {3, 127, 254}, {3, 128, -255}, {3, 255, -1}};
    // The waveforms lie end to end, 256 entries apiece: row 2, p 128 is entry 640.
    for (const Row& r : rows) EXPECT_EQ(WaveformTable[r.row * 256 + r.p], r.value) << r.row << " " << r.p;
}
