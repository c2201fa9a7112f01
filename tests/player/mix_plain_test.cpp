// The plain loops of mix_plain.cpp against their formulas: the runs of
// frames against MixFrame one frame at a time, the conversions against the
// floored shift and clip, the level watch against a plain scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "player/mix_plain.h"
#include "player/mix_vector.h"

namespace {

// Sample data with both ends of the range side by side, then noise; the
// guard is the last entry.
std::vector<int16_t> Samples(uint32_t frames) {
    std::vector<int16_t> data = {-32768, 32767, -32768, -32768, 32767, 32767, 0, -1, 1};
    uint32_t state = 5;
    while (data.size() < frames + 1) {
        state = state * 1664525u + 1013904223u;
        data.push_back(int16_t(state >> 16));
    }
    return data;
}

// The accumulator a run starts from: anything, so that adding shows.
std::vector<int32_t> Start(uint32_t values) {
    std::vector<int32_t> out(values);
    for (uint32_t i = 0; i < values; ++i) out[i] = int32_t(i * 2654435761u);
    return out;
}

struct RunCase {
    uint64_t pos;   // 32.32 frames
    uint64_t step;  // 32.32 frames per output frame
    uint32_t left, right;
};
// Steps below one frame (interpolated) and of one or more (nearest); gains
// of the intro, of a loud render and one that wraps the products.
const RunCase InterpolatedCases[] = {
    {0, 0x0BA5E352ull, 448, 112},
    {(3ull << 32) | 0x9E3779B8u, 0xFFFFFFFEull, 64000, 1},
    {1ull << 32, 0x10000000ull, 0xFFFFFFFFu, 0x80000001u},
    {(7ull << 32) | 0xFFFFFFFEu, 0x2ull, 1, 0},
};
const RunCase NearestCases[] = {
    {0, 0x15F5C28F5ull, 448, 112},
    {(2ull << 32) | 0x12345678u, 0x100000000ull, 64000, 3},
    {5ull << 32, 0x44CCCCCCDull, 0xFFFFFFFFu, 0x80000001u},
};

template <bool Stereo, bool Store>
void CheckRuns() {
    const std::vector<int16_t> data = Samples(400);
    // Lengths around the unrolled turns, and a long one.
    for (uint32_t frames : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 9u, 13u, 61u}) {
        const uint32_t values = (Stereo ? 2 : 1) * (frames + 3);
        for (const RunCase& c : InterpolatedCases) {
            std::vector<int32_t> expected = Start(values), got = Start(values);
            uint64_t pos = c.pos;
            for (uint32_t n = 1; n < 1 + frames; ++n)
                pos = MixFrame<Stereo, Store, true>(data.data(), pos, c.step, c.left, c.right, expected.data(), n);
            const uint64_t end = MixEvenRun<Stereo, Store>(data.data(), c.pos, c.step, c.left, c.right, got.data(),
                                                            1, 1 + frames);
            EXPECT_EQ(end, pos) << "interpolated, " << frames << " frames, step " << c.step;
            EXPECT_EQ(got, expected) << "interpolated, " << frames << " frames, step " << c.step;
        }
        for (const RunCase& c : NearestCases) {
            std::vector<int32_t> expected = Start(values), got = Start(values);
            uint64_t pos = c.pos;
            for (uint32_t n = 1; n < 1 + frames; ++n)
                pos = MixFrame<Stereo, Store, false>(data.data(), pos, c.step, c.left, c.right, expected.data(), n);
            const uint64_t end = MixNearestRun<Stereo, Store>(data.data(), c.pos, c.step, c.left, c.right,
                                                               got.data(), 1, 1 + frames);
            EXPECT_EQ(end, pos) << "nearest, " << frames << " frames, step " << c.step;
            EXPECT_EQ(got, expected) << "nearest, " << frames << " frames, step " << c.step;
        }
    }
}

TEST(MixPlainRuns, GiveTheFrameByFrameBytes) {
    CheckRuns<false, false>();
    CheckRuns<false, true>();
    CheckRuns<true, false>();
    CheckRuns<true, true>();
}

// Values around every clip edge and floor, then noise of every size.
std::vector<int32_t> Accumulated() {
    std::vector<int32_t> values = {INT32_MIN, INT32_MAX, 0, -1, 1, -1024, -1025, 1023, 1024};
    for (int32_t edge : {FullScale16, -32768 * 1024, FullScale8, -128 * (1 << 18)})
        for (int32_t d = -2; d <= 2; ++d) values.push_back(edge + d);
    uint32_t state = 99;
    while (values.size() < 203) {
        state = state * 1664525u + 1013904223u;
        values.push_back(int32_t(state) >> (state % 13));
    }
    return values;
}

TEST(MixPlainConversion, FloorsAndClipsEveryValue) {
    const std::vector<int32_t> values = Accumulated();
    // Every start and length near the vector widths, the clip edges included.
    for (uint32_t first : {0u, 1u, 3u}) {
        for (uint32_t count : {0u, 1u, 7u, 16u, 33u, 200u}) {
            const int32_t* at = values.data() + first;
            std::vector<uint8_t> out16(2 * count + 1, 0xEE), out8(count + 1, 0xEE);
            EXPECT_EQ(Convert16(at, count, out16.data()), out16.data() + 2 * count);
            EXPECT_EQ(Convert8(at, count, out8.data()), out8.data() + count);
            for (uint32_t i = 0; i < count; ++i) {
                const int32_t v16 = std::min(std::max(at[i] >> 10, -32768), 32767);
                EXPECT_EQ(int16_t(out16[2 * i] | out16[2 * i + 1] << 8), v16) << at[i];
                const int32_t v8 = std::min(std::max(at[i] >> 18, -128), 127);
                EXPECT_EQ(out8[i], uint8_t(uint8_t(v8) ^ 0x80)) << at[i];
            }
            EXPECT_EQ(out16[2 * count], 0xEE) << "written past the end";
            EXPECT_EQ(out8[count], 0xEE) << "written past the end";
        }
    }
}

TEST(MixPlainConversion, WatchAddsExtremesAndFullScaleValues) {
    const std::vector<int32_t> noisy = Accumulated();
    const std::vector<int32_t> quiet = {5, -7, 1000, -1000, 3, 0, 2, 9, -9};
    // The extremes past the last whole quarter.
    const std::vector<int32_t> tail = {1, 2, 3, 4, FullScale16, -FullScale16 - 1, 6};
    struct Case {
        const std::vector<int32_t>* values;
        uint32_t first, count;
        int32_t top;
        MixLevels before;  // what earlier chunks left
    };
    const Case cases[] = {
        {&noisy, 0, 203, FullScale16, {}},
        {&noisy, 9, 10, FullScale16, {}},  // the 16-bit edges alone
        {&noisy, 0, 203, FullScale8, {}},
        {&noisy, 3, 0, FullScale8, {}},
        {&quiet, 0, 9, FullScale16, {}},
        {&quiet, 1, 7, FullScale8, {INT32_MAX, INT32_MIN, 12}},  // earlier clipping counts on
        {&quiet, 0, 9, FullScale16, {-20, 20, 0}},               // earlier extremes inside these
        {&tail, 0, 7, FullScale16, {}},
    };
    for (const Case& c : cases) {
        const int32_t* at = c.values->data() + c.first;
        MixLevels expected = c.before, got = c.before;
        for (uint32_t i = 0; i < c.count; ++i) {
            expected.high = std::max(expected.high, at[i]);
            expected.low = std::min(expected.low, at[i]);
            expected.fullScale += at[i] >= c.top || at[i] < -c.top;
        }
        WatchLevels(at, c.count, c.top, got);
        EXPECT_EQ(got.high, expected.high) << c.first << "+" << c.count;
        EXPECT_EQ(got.low, expected.low) << c.first << "+" << c.count;
        EXPECT_EQ(got.fullScale, expected.fullScale) << c.first << "+" << c.count << " top " << c.top;
    }
}

}  // namespace
