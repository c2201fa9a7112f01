// The composer's samples: every kind adds up to zero over what it plays, at
// the height its recipe asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tools/compose/sample_synth.h"

namespace {

compose::SampleRecipe Recipe(const std::string& kind, std::vector<std::pair<std::string, double>> args) {
    compose::SampleRecipe r;
    r.kind = kind;
    r.args = std::move(args);
    return r;
}

long Sum(const std::vector<int8_t>& v, size_t first, size_t count) {
    long sum = 0;
    for (size_t i = first; i < first + count; ++i) sum += v[i];
    return sum;
}

TEST(SampleSynth, EveryKindAddsUpToZeroOverWhatItPlays) {
    struct Case {
        compose::SampleRecipe recipe;
        uint32_t length;
        bool loops;
        int peak;  // 0: not fixed by the recipe
    };
    const Case cases[] = {
        {Recipe("pulse", {{"period", 32}, {"duty", 8}, {"amp", 124}}), 32, true, 124},
        {Recipe("pulse", {{"period", 32}, {"duty", 24}, {"amp", 124}}), 32, true, 124},
        {Recipe("pulse", {{"period", 32}, {"duty", 11}, {"amp", 126}}), 32, true, 126},
        {Recipe("pulse", {{"period", 16}, {"duty", 8}, {"amp", 80}}), 16, true, 80},
        {Recipe("pwm", {{"period", 16}, {"cycles", 32}, {"from", 2}, {"to", 8}, {"amp", 124}}), 512, true, 124},
        {Recipe("triangle", {{"period", 32}, {"amp", 120}}), 32, true, 113},
        {Recipe("kick", {{"length", 800}, {"rate", 8363}, {"amp", -127}, {"click", 0.35}}), 800, false, 0},
        {Recipe("snare", {{"length", 1000}, {"rate", 8363}, {"amp", 124}}), 1000, false, 0},
        {Recipe("hat", {{"length", 400}, {"decay", 0.01}, {"amp", 120}, {"seed", 11}}), 400, false, 0},
        {Recipe("hat", {{"length", 256}, {"amp", 100}, {"seed", 23}, {"loop", 1}}), 256, true, 0},
    };
    for (const Case& c : cases) {
        compose::SynthSample s;
        std::string error;
        ASSERT_TRUE(compose::Synthesize(c.recipe, 0, s, error)) << c.recipe.kind << ": " << error;
        const std::string what = c.recipe.kind + " of " + std::to_string(c.length);
        ASSERT_EQ(s.data.size(), c.length) << what;
        EXPECT_EQ(s.loops, c.loops) << what;
        const size_t first = s.loops ? s.loopStart : 0, count = s.loops ? s.loopLength : s.data.size();
        ASSERT_EQ(first + count, s.data.size()) << what;
        EXPECT_EQ(Sum(s.data, first, count), 0) << what;
        EXPECT_EQ(compose::MeasurePlayed(s).mean, 0.0) << what;
        if (c.peak) EXPECT_EQ(compose::MeasurePlayed(s).peak, c.peak) << what;
        EXPECT_EQ(std::count(s.data.begin(), s.data.end(), -128), 0) << what << ": -128 is never used";
        if (!s.loops) EXPECT_LE(std::abs(s.data.back()), 2) << what << " fades out to zero";
    }
}

// A pulse's high and low parts stand in the ratio that cancels: high for 8 of
// 32 samples at the full height, low for 24 at a third of it (the third's
// rounding error carried, so that the 24 add up to exactly -8 x 124). Its
// upside-down twin has the same heights the other way round; a square wave
// and a triangle keep their plain rounding, which already adds up to zero.
TEST(SampleSynth, PulsePartsCancel) {
    compose::SynthSample narrow, twin, square, triangle;
    std::string error;
    ASSERT_TRUE(compose::Synthesize(Recipe("pulse", {{"period", 32}, {"duty", 8}, {"amp", 124}}), 0, narrow, error));
    ASSERT_TRUE(compose::Synthesize(Recipe("pulse", {{"period", 32}, {"duty", 24}, {"amp", 124}}), 0, twin, error));
    ASSERT_TRUE(compose::Synthesize(Recipe("pulse", {{"period", 32}, {"duty", 16}, {"amp", 80}}), 0, square, error));
    ASSERT_TRUE(compose::Synthesize(Recipe("triangle", {{"period", 32}, {"amp", 120}}), 0, triangle, error));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(narrow.data[i], 124) << i;
    EXPECT_EQ(Sum(narrow.data, 8, 24), -8 * 124);
    for (int i = 8; i < 32; ++i) EXPECT_TRUE(narrow.data[i] == -41 || narrow.data[i] == -42) << i;
    for (int i = 24; i < 32; ++i) EXPECT_EQ(twin.data[i], -124) << i;
    EXPECT_EQ(Sum(twin.data, 0, 24), 8 * 124);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(square.data[i], i < 16 ? 80 : -80) << i;
    // 120 x (4t - 1) at the half steps: 15 i + 7.5 - 120, rounded away from zero.
    EXPECT_EQ(triangle.data[0], -113);
    EXPECT_EQ(triangle.data[1], -98);
    EXPECT_EQ(triangle.data[15], 113);
    EXPECT_EQ(triangle.data[16], 113);
    EXPECT_EQ(triangle.data[31], -113);
}

}  // namespace
