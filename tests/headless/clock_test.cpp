// The time model: the clock moves only when the backend moves it, vertical
// blanks pace presentation, and a polling loop makes progress.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using namespace plat;

plat::LPDIRECTDRAW MakeDisplay() {
    LPDIRECTDRAW draw = nullptr;
    EXPECT_EQ(DirectDrawCreate(nullptr, &draw, nullptr), DD_OK);
    return draw;
}

TEST(Clock, StartsAtTheConfiguredUptimeAndMovesOnlyWhenMoved) {
    headless::Config config;
    config.clockStartMs = 5000;
    headless::Configure(config);
    EXPECT_EQ(timeGetTime(), 5000u);
    EXPECT_EQ(timeGetTime(), 5000u);
    headless::AdvanceMicros(1500);
    EXPECT_EQ(timeGetTime(), 5001u);
    EXPECT_EQ(headless::NowMicros(), 5001500u);
}

TEST(Clock, WrapsAtThirtyTwoBits) {
    headless::Config config;
    config.clockStartMs = 0xFFFFFFFFull - 1;
    headless::Configure(config);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFFEu);
    headless::AdvanceMicros(3000);
    EXPECT_EQ(timeGetTime(), 1u);
}

// Blank k begins at floor(k * 1000000 / refresh) us; a wait that starts on a
// blank waits for the next one.
TEST(Clock, VerticalBlankWaitMovesToTheNextBlank) {
    const struct {
        uint32_t refresh;
        uint64_t startMs;
        uint64_t expected[3];  // us after each of three waits
    } cases[] = {
        {60, 60000, {60016666, 60033333, 60050000}},
        {70, 1000, {1014285, 1028571, 1042857}},
        {1000, 7, {8000, 9000, 10000}},
    };
    for (const auto& c : cases) {
        headless::Config config;
        config.refreshHz = c.refresh;
        config.clockStartMs = c.startMs;
        headless::Configure(config);
        LPDIRECTDRAW draw = MakeDisplay();
        for (uint64_t expected : c.expected) {
            EXPECT_EQ(IDirectDraw_WaitForVerticalBlank(draw, DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
            EXPECT_EQ(headless::NowMicros(), expected) << c.refresh << " Hz";
        }
    }
}

TEST(Clock, OnlyAnEmptyPeekCostsTime) {
    headless::Config config;
    config.pollCostUs = 70;
    HWND window = test::MakeWindow(config);
    const uint64_t start = headless::NowMicros();
    MSG msg;
    EXPECT_EQ(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE), 0);
    EXPECT_EQ(headless::NowMicros(), start + 70);
    ShowWindow(window, SW_SHOWNORMAL);  // queues WM_PAINT
    EXPECT_NE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE), 0);
    EXPECT_EQ(headless::NowMicros(), start + 70);
}

// The program's pacing: poll, take a frame when the interval has passed,
// measure the rate once a second, wait for the blank. Returns the rates.
std::vector<uint32_t> RunPacedLoop(uint32_t refresh, uint32_t seconds, std::vector<uint32_t>* intervals) {
    headless::Config config;
    config.refreshHz = refresh;
    test::MakeWindow(config);
    LPDIRECTDRAW draw = MakeDisplay();
    uint32_t lastFrame = 0, lastMeasure = 0, interval = 0, frames = 0;
    std::vector<uint32_t> rates;
    const uint32_t end = timeGetTime() + seconds * 1000;
    MSG msg;
    while (int32_t(timeGetTime() - end) < 0) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            GetMessageA(&msg, nullptr, 0, 0);
            DispatchMessageA(&msg);
            continue;
        }
        const uint32_t now = timeGetTime();
        if (now - lastFrame < interval) continue;
        lastFrame = now;
        ++frames;
        const uint32_t measureNow = timeGetTime();
        if (measureNow - lastMeasure >= 1000) {
            const uint32_t rate = frames * 1000 / (measureNow - lastMeasure);
            if (lastMeasure) rates.push_back(rate);
            lastMeasure = measureNow;
            interval = rate >= 60 ? rate / 60 : 0;
            if (intervals) intervals->push_back(interval);
            frames = 0;
        }
        IDirectDraw_WaitForVerticalBlank(draw, DDWAITVB_BLOCKBEGIN, nullptr);
        NoteFramePresented();
    }
    return rates;
}

TEST(Clock, APacedLoopMeasuresTheRefreshRate) {
    for (uint32_t refresh : {60u, 70u, 50u}) {
        const std::vector<uint32_t> rates = RunPacedLoop(refresh, 5, nullptr);
        ASSERT_GE(rates.size(), 3u);
        for (uint32_t rate : rates) {
            EXPECT_GE(rate, refresh - 1) << refresh << " Hz";
            EXPECT_LE(rate, refresh + 1) << refresh << " Hz";
        }
    }
}

// A display much faster than 60 Hz: the interval holds frames back, so the
// loop spends its time polling, and the measured rate swings between the
// two regimes.
TEST(Clock, AFastDisplayExercisesThePacingInterval) {
    std::vector<uint32_t> intervals;
    const std::vector<uint32_t> rates = RunPacedLoop(1000, 6, &intervals);
    ASSERT_GE(rates.size(), 4u);
    bool high = false, low = false;
    for (uint32_t interval : intervals) {
        high = high || interval >= 8;
        low = low || interval <= 2;
    }
    EXPECT_TRUE(high && low) << "the interval should swing";
    EXPECT_GE(rates[0], 900u);
}

}  // namespace
