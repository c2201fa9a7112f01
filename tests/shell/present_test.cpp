// Presentation's copy into a surface of any pitch, in both display modes.
#include <gtest/gtest.h>

#include <vector>

#include "intro/intro.h"
#include "shell/display.h"
#include "shell/present.h"

namespace {

constexpr uint8_t Untouched = 0xEE;

struct Surface {
    int width, height, pitch;
    std::vector<uint8_t> bytes;
    // The buffer covers pitch times height bytes, padding included, and starts as Untouched so
    // that writes into the padding show. The pitch must be at least the width, or at() would run
    // into the next row.
    Surface(int w, int h, int p) : width(w), height(h), pitch(p), bytes(size_t(p) * h, Untouched) {}
    uint8_t at(int x, int y) const { return bytes[size_t(y) * pitch + x]; }
};

// Neighbours differ by 7 across and 13 down, modulo 256, so a copy shifted by one pixel or one row
// fails the comparison.
void FillScreenBuffer() {
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            ScreenBuffer[y * ScreenWidth + x] = static_cast<uint8_t>(x * 7 + y * 13);
}

// CopyToSurface takes no arguments: the mode width, target address and pitch are handed over in
// these globals, which still point into s after the call.
void CopyInto(Surface& s, uint32_t modeWidth) {
    Display.modeWidth = modeWidth;
    SurfaceDescription.lpSurface = s.bytes.data();
    SurfaceDescription.lPitch = s.pitch;
    CopyToSurface();
}

// Each written row holds the screen row (doubled at 640) and the pitch
// padding after it is left alone, for exact, padded and odd-sized pitches.
void ExpectCopied(const Surface& s, bool doubled) {
    // Integer division maps each doubled pixel to its source: at scale 2, (3,1) reads column 1 of
    // row 0.
    const int scale = doubled ? 2 : 1;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x)
            ASSERT_EQ(s.at(x, y), ScreenBuffer[(y / scale) * 320 + x / scale]) << x << "," << y;
        for (int x = s.width; x < s.pitch; ++x) ASSERT_EQ(s.at(x, y), Untouched) << x << "," << y;
    }
}

TEST(Present, At320RowsAreCopiedUnchangedAndThePitchPaddingIsLeftAlone) {
    FillScreenBuffer();
    for (int pitch : {320, 324, 384, 1028, 4096}) {
        SCOPED_TRACE(pitch);
        Surface s(320, 240, pitch);
        CopyInto(s, 320);
        ExpectCopied(s, false);
    }
}

TEST(Present, At640EveryPixelBecomesTwoByTwo) {
    FillScreenBuffer();
    ScreenBuffer[0] = 5;
    ScreenBuffer[1] = 9;
    for (int pitch : {640, 644, 704, 2052, 4096}) {
        SCOPED_TRACE(pitch);
        Surface s(640, 480, pitch);
        CopyInto(s, 640);
        EXPECT_EQ(s.at(0, 0), 5);
        EXPECT_EQ(s.at(1, 0), 5);
        EXPECT_EQ(s.at(2, 0), 9);
        EXPECT_EQ(s.at(3, 0), 9);
        EXPECT_EQ(s.at(0, 1), 5);
        EXPECT_EQ(s.at(3, 1), 9);
        ExpectCopied(s, true);
    }
}

TEST(Present, AnyModeWidthOtherThan640CopiesUnchanged) {
    FillScreenBuffer();
    // With the pitch equal to the width there is no padding, so one index serves both buffers.
    Surface s(320, 240, 320);
    CopyInto(s, 0);
    for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(s.bytes[i], ScreenBuffer[i]) << i;
}

}  // namespace
