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
    Surface(int w, int h, int p) : width(w), height(h), pitch(p), bytes(size_t(p) * h, Untouched) {}
    uint8_t at(int x, int y) const { return bytes[size_t(y) * pitch + x]; }
};

void FillScreenBuffer() {
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            ScreenBuffer[y * ScreenWidth + x] = static_cast<uint8_t>(x * 7 + y * 13);
}

void CopyInto(Surface& s, uint32_t modeWidth) {
    Display.modeWidth = modeWidth;
    SurfaceDescription.lpSurface = s.bytes.data();
    SurfaceDescription.lPitch = s.pitch;
    CopyToSurface();
}

TEST(Present, At320RowsAreCopiedUnchangedAndThePitchPaddingIsLeftAlone) {
    FillScreenBuffer();
    Surface s(320, 240, 384);
    CopyInto(s, 320);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(s.at(x, y), ScreenBuffer[y * 320 + x]) << x << "," << y;
        for (int x = 320; x < 384; ++x) ASSERT_EQ(s.at(x, y), Untouched) << x << "," << y;
    }
}

TEST(Present, At640EveryPixelBecomesTwoByTwo) {
    FillScreenBuffer();
    ScreenBuffer[0] = 5;
    ScreenBuffer[1] = 9;
    Surface s(640, 480, 704);
    CopyInto(s, 640);
    EXPECT_EQ(s.at(0, 0), 5);
    EXPECT_EQ(s.at(1, 0), 5);
    EXPECT_EQ(s.at(2, 0), 9);
    EXPECT_EQ(s.at(3, 0), 9);
    EXPECT_EQ(s.at(0, 1), 5);
    EXPECT_EQ(s.at(3, 1), 9);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(s.at(x, y), ScreenBuffer[(y / 2) * 320 + x / 2]) << x << "," << y;
        for (int x = 640; x < 704; ++x) ASSERT_EQ(s.at(x, y), Untouched) << x << "," << y;
    }
}

TEST(Present, AnyModeWidthOtherThan640CopiesUnchanged) {
    FillScreenBuffer();
    Surface s(320, 240, 320);
    CopyInto(s, 0);
    for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(s.bytes[i], ScreenBuffer[i]) << i;
}

}  // namespace
