// The 64 prerendered strip frames: pinned by golden checksums, plus the
// properties that hold for every frame and the order they are shown in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fixture.h"
#include "intro/checkerboard.h"
#include "intro/state.h"

namespace {

// Checks the frames StartIntro has prepared, and the calls behind them, with one start for the
// whole suite. The tests share Board and StripFrames, so a test that depends on the spin angle or
// the strip index first sets it to 0 itself.
class Strip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { introtest::StartIntro(); }
};

TEST_F(Strip, FramesMatchTheirGoldenChecksums) {
    std::vector<std::string> lines;
    for (int f = 0; f < StripFrameCount; ++f) {
        lines.push_back(std::to_string(f) + " " + introtest::Hex(introtest::Checksum(StripFrames[f], StripFrameBytes)));
    }
    introtest::CheckGolden("strip_frames.txt", lines);
}

TEST_F(Strip, EveryRowHasItsOwnShadeAndColumn319IsBackground) {
    bool leftEdgeFilled = false;
    for (int f = 0; f < StripFrameCount; ++f) {
        int filled = 0;
        for (int k = 0; k < StripRows; ++k) {
            const uint8_t* row = StripFrames[f] + 320 * k;
            for (int x = 0; x < 320; ++x) {
                // Row 0 may hold only 0 or 185, row 1 only 0 or 186, so a frame shifted by one row
                // fails.
                ASSERT_TRUE(row[x] == 0 || row[x] == 185 + k) << "frame " << f << " row " << k << " column " << x;
                filled += row[x] != 0;
            }
            ASSERT_EQ(row[319], 0) << "frame " << f << " row " << k;
            // Gathered over all frames, because a single frame may leave column 0 empty.
            leftEdgeFilled |= row[0] != 0;
        }
        EXPECT_GT(filled, 22400 / 4) << "frame " << f << " shows the board";
    }
    EXPECT_TRUE(leftEdgeFilled) << "column 0 is filled where a square reaches it";
}

TEST_F(Strip, ProjectionStaysInItsKnownRange) {
    // The loop expects SpinAngle to equal f + 1, which needs a start from 0.
    Board.SpinAngle = 0;
    BuildGrid();
    // The limits start reversed, so the first point replaces all four.
    int rowMin = 1 << 20, rowMax = -(1 << 20), colMin = 1 << 20, colMax = -(1 << 20);
    for (int f = 0; f < 64; ++f) {
        TransformGrid();
        EXPECT_EQ(Board.SpinAngle, f + 1);
        for (const ProjectedPoint& p : ProjectedPoints) {
            rowMin = std::min<int>(rowMin, p.row);
            rowMax = std::max<int>(rowMax, p.row);
            colMin = std::min<int>(colMin, p.column);
            colMax = std::max<int>(colMax, p.column);
        }
    }
    EXPECT_GE(rowMin, 119);
    EXPECT_LE(rowMax, 436);
    EXPECT_GE(colMin, -230);
    EXPECT_LE(colMax, 541);
}

TEST_F(Strip, FramesAreShownInOrderAndWrapAfterThe64th) {
    Board.StripIndex = 0;
    // Call 65 must show frame 0 again; after 130 calls the index is 2.
    for (int n = 1; n <= 130; ++n) {
        ShowStripFrame();
        ASSERT_EQ(std::memcmp(ScreenBuffer + 170 * 320, StripFrames[(n - 1) % 64], StripFrameBytes), 0) << n;
    }
    EXPECT_EQ(Board.StripIndex, 130u % 64);
}

}  // namespace
