// The frame-rate measurement on the headless backend's virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "shell/decimal.h"
#include "shell/framerate.h"

namespace {

std::string Digits() { return std::string(DigitBuffer, DigitBuffer + 10); }

void AdvanceMs(uint64_t ms) { headless::AdvanceMicros(ms * 1000); }

TEST(FrameRate, MeasuresOncePerSecondAndDerivesTheInterval) {
    headless::Configure(headless::Config{});

    // The first call always measures: the elapsed time is the uptime, so the
    // rate is 0, the interval stays 0 and the digits read 1.
    FrameCounter = 5;
    MeasureFrameRate();
    EXPECT_EQ(FrameInterval, 0u);
    EXPECT_EQ(Digits(), "0000000001");
    EXPECT_EQ(FrameCounter, 0u);

    // Below a second nothing is measured and the count goes on.
    AdvanceMs(999);
    FrameCounter = 70;
    MeasureFrameRate();
    EXPECT_EQ(FrameCounter, 70u);
    AdvanceMs(1);
    MeasureFrameRate();
    EXPECT_EQ(FrameInterval, 1u);
    EXPECT_EQ(Digits(), "0000000071");
    EXPECT_EQ(FrameCounter, 0u);

    const struct {
        uint32_t frames;
        uint32_t interval;
    } table[] = {{0, 0}, {59, 0}, {60, 1}, {119, 1}, {120, 2}, {179, 2}, {180, 3}, {239, 3},
                 {1000, 16}, {62, 1}};
    for (const auto& row : table) {
        AdvanceMs(1000);
        FrameCounter = row.frames;
        MeasureFrameRate();
        EXPECT_EQ(FrameInterval, row.interval) << row.frames << " frames a second";
    }

    // Elapsed time longer than a second divides the count by it.
    AdvanceMs(2000);
    FrameCounter = 240;
    MeasureFrameRate();
    EXPECT_EQ(FrameInterval, 2u) << "240 frames in 2 s is 120 a second";
}

TEST(FrameRate, TheDigitsShowTheRatePlusOne) {
    headless::Configure(headless::Config{});
    MeasureFrameRate();
    const struct {
        uint32_t frames;
        const char* digits;
    } table[] = {{59, "0000000060"}, {70, "0000000071"}, {1234, "0000001235"}};
    for (const auto& row : table) {
        AdvanceMs(1000);
        FrameCounter = row.frames;
        MeasureFrameRate();
        EXPECT_EQ(Digits(), row.digits);
    }
}

}  // namespace
