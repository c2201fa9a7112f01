// The picture's placement, the palette look-up and the pacing to the refresh.
#include <gtest/gtest.h>

#include <cstdint>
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

constexpr int64_t Period = 16666667;  // 60 Hz

TEST(RefreshPacer, PresentsThatReturnAtOnceAreHeldToTheRefreshCadence) {
    sdlhost::RefreshPacer pacer;
    pacer.periodNs = Period;
    int64_t now = 1000000000;
    EXPECT_EQ(pacer.AfterPresent(now), now);  // the first one sets the cadence
    int64_t start = now;
    for (int frame = 1; frame <= 120; ++frame) {
        now += 300000;  // the frame's work and an immediate present: 0.3 ms
        int64_t wake = pacer.AfterPresent(now);
        ASSERT_EQ(wake, start + frame * Period) << frame;
        now = wake + 50000;  // waking a little late does not drift the cadence
    }
}

TEST(RefreshPacer, PresentsThatWaitForTheRefreshAreLeftAlone) {
    sdlhost::RefreshPacer pacer;
    pacer.periodNs = Period;
    // A display a little slower than it reports, and one a little faster.
    for (int64_t real : {Period + 20000, Period - 1000000}) {
        int64_t now = 5000000000;
        pacer.lastNs = -1;
        for (int frame = 0; frame < 240; ++frame) {
            ASSERT_EQ(pacer.AfterPresent(now), now) << real << " frame " << frame;
            now += real;
        }
    }
}

TEST(RefreshPacer, AFrameSlowerThanTheRefreshIsNotDelayedFurther) {
    sdlhost::RefreshPacer pacer;
    pacer.periodNs = Period;
    pacer.AfterPresent(0);
    EXPECT_EQ(pacer.AfterPresent(3 * Period), 3 * Period);
    EXPECT_EQ(pacer.AfterPresent(3 * Period + 1000), 4 * Period);
}

}  // namespace
