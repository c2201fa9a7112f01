// The picture's placement, the palette look-up and which blanks reach the monitor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/backend.h"

namespace {

struct FitCase {
    int width, height, outWidth, outHeight;
    SDL_Rect expected;
};

TEST(FitWholeScale, LargestWholeScaleCentredWithBordersAround) {
    const FitCase cases[] = {
        {320, 240, 1920, 1080, {320, 60, 1280, 960}},   // 4x, bars left and right
        {640, 480, 1920, 1080, {320, 60, 1280, 960}},   // 2x: the same size on screen
        {320, 240, 1024, 768, {32, 24, 960, 720}},      // 3x
        {320, 240, 640, 480, {0, 0, 640, 480}},         // exactly 2x, no border
        {320, 240, 639, 480, {159, 120, 320, 240}},     // 2x does not fit across: 1x
        {640, 480, 320, 240, {-160, -120, 640, 480}},   // too small: 1x, cut at the edges
    };
    for (const FitCase& c : cases) {
        SDL_Rect place = sdlhost::FitWholeScale(c.width, c.height, c.outWidth, c.outHeight);
        EXPECT_EQ(place.x, c.expected.x) << c.outWidth << "x" << c.outHeight;
        EXPECT_EQ(place.y, c.expected.y) << c.outWidth << "x" << c.outHeight;
        EXPECT_EQ(place.w, c.expected.w) << c.outWidth << "x" << c.outHeight;
        EXPECT_EQ(place.h, c.expected.h) << c.outWidth << "x" << c.outHeight;
    }
}

TEST(ExpandPicture, EachIndexTakesItsPaletteColourAndThePitchIsKept) {
    plat::PALETTEENTRY palette[256] = {};
    palette[0] = {0, 0, 0, 0};
    palette[5] = {252, 0, 128, 0};
    palette[255] = {1, 2, 3, 0x40};  // the flags byte never shows
    const uint8_t pixels[2 * 4] = {5, 255, 0, 9, 0, 5, 7, 7};  // 2x2 in rows of 4
    std::vector<uint32_t> out(2 * 3, 0xDEADBEEF);               // rows of 3
    emulation::ExpandPicture({pixels, 4, 2, 2, palette}, {16, 8, 0}, out.data(), 3);  // ARGB
    EXPECT_EQ(out[0], 0xFFFC0080u);
    EXPECT_EQ(out[1], 0xFF010203u);
    EXPECT_EQ(out[2], 0xDEADBEEFu);  // beyond the width: untouched
    EXPECT_EQ(out[3], 0xFF000000u);
    EXPECT_EQ(out[4], 0xFFFC0080u);
    emulation::ExpandPicture({pixels, 4, 2, 2, palette}, {0, 8, 16}, out.data(), 3);  // R, G, B, A bytes
    EXPECT_EQ(out[0], 0xFF8000FCu);
}

// The program at the emulated display's 60 Hz on a monitor of `hz` whose
// presents wait for its refresh (vsync), phase `phaseNs` after the first
// blank: each frame's work takes workNs, then the program waits for the next
// blank, presenting when HostRefresh says so. Counts the presents and the
// blanks whose wait came back after the blank following it (a lost frame).
struct Simulated {
    int presents = 0, lost = 0;
    int64_t latestNs = 0;  // the latest a wait came back after its blank
};
Simulated Simulate(int hz, int64_t phaseNs, int64_t workNs, int blanks) {
    constexpr int64_t Blank = 1000000000 / 60;
    const int64_t period = 1000000000 / hz;
    // Times from Start (the clock is never near 0); the monitor refreshes at
    // Start + phaseNs + m * period, and the set-up's fill saw the one before the first blank's.
    constexpr int64_t Start = int64_t(10) * 1000000000;
    const auto nextRefresh = [&](int64_t after) {
        const int64_t m = (after - Start - phaseNs + period) / period;  // after - Start - phase > -period
        return Start + phaseNs + m * period;
    };
    sdlhost::HostRefresh host;
    host.periodNs = period;
    host.waits = true;
    host.Presented(Start + phaseNs - period);
    Simulated out;
    int64_t now = Start, expected = Start + Blank;
    for (int k = 0; k < blanks; ++k) {
        now += workNs;
        const int64_t due = Start + ((now - Start) / Blank + 1) * Blank;
        if (due != expected) ++out.lost;
        expected = due + Blank;
        if (host.PresentsBefore(now, due)) {
            now = nextRefresh(now);  // the present comes back at the monitor's next refresh
            host.Presented(now);
            ++out.presents;
        }
        if (now - due > out.latestNs) out.latestNs = now - due;
        if (now < due) now = due;
    }
    return out;
}

TEST(HostRefresh, EveryBlankKeepsItsFrameAndTheMonitorTakesWhatItCan) {
    constexpr int Blanks = 1200;  // 20 seconds
    for (int hz : {30, 50, 60, 75, 120, 144, 240}) {
        const int64_t period = 1000000000 / hz;
        for (int64_t phase : {int64_t(0), period / 3, period / 2, period - 200000}) {
            for (int64_t work : {int64_t(300000), int64_t(3000000)}) {
                const Simulated run = Simulate(hz, phase, work, Blanks);
                const std::string where = std::to_string(hz) + " Hz, phase " + std::to_string(phase) + ", work " +
                                          std::to_string(work);
                EXPECT_EQ(run.lost, 0) << where;
                EXPECT_LE(run.latestNs, sdlhost::HostRefresh::LateNs) << where;
                // A slower monitor shows nearly every refresh it has; a faster one every blank.
                const int most = hz < 60 ? Blanks * hz / 60 + 1 : Blanks;
                EXPECT_LE(run.presents, most) << where;
                EXPECT_GE(run.presents, most * 9 / 10) << where;
            }
        }
    }
}

TEST(HostRefresh, WithoutVsyncOrBeforeTheFirstPresentEveryBlankPresents) {
    sdlhost::HostRefresh host;
    host.periodNs = 1000000000 / 30;
    host.waits = true;
    EXPECT_TRUE(host.PresentsBefore(1000, 2000));  // no refresh seen yet
    host.Presented(0);
    EXPECT_FALSE(host.PresentsBefore(1000000, 16666667));  // the refresh at 33.3 ms is too late
    EXPECT_TRUE(host.PresentsBefore(17666667, 33333333));
    host.waits = false;
    EXPECT_TRUE(host.PresentsBefore(1000000, 16666667));
}

}  // namespace
