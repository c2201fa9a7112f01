// The triangle filler's edge rules on small triangles: truncated 16.16
// slopes, floor of the running sum, the sum kept through rows above 0, the
// middle row taken from the top-to-middle edge, the right end excluded and
// column 319 never filled.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixture.h"
#include "intro/checkerboard.h"
#include "intro/state.h"

namespace {

struct Span {
    int row, first, end;  // columns first .. end - 1
    bool operator==(const Span& o) const { return row == o.row && first == o.first && end == o.end; }
};
std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "row " << s.row << ": " << s.first << ".." << s.end - 1;
}

struct Case {
    const char* rule;
    ScreenPoint p0, p1, p2;  // (row, column)
    std::vector<Span> spans;
};

// Every run of filled pixels in the whole ScratchImage, which starts as 0.
std::vector<Span> FilledSpans() {
    std::vector<Span> spans;
    for (int row = 0; row < 240; ++row) {
        const uint8_t* line = ScratchImage + 320 * row;
        for (int x = 0; x < 320;) {
            if (line[x] == 0) {
                ++x;
                continue;
            }
            EXPECT_EQ(line[x], BoardColour);
            int end = x;
            while (end < 320 && line[end] != 0) ++end;
            spans.push_back({row, x, end});
            x = end;
        }
    }
    return spans;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"right end excluded: the apex row fills nothing", {0, 0}, {4, 0}, {4, 4},
         {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}}},
        {"the order of the points does not matter", {4, 4}, {0, 0}, {4, 0},
         {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}}},
        // Slope 5/3 truncates to 109226/65536: after three rows the sum is
        // 4.99997, so the edge ends at column 4, not 5.
        {"positive slope truncated: the edge falls short of its end", {0, 0}, {3, 1}, {3, 5},
         {{1, 0, 1}, {2, 0, 3}, {3, 0, 4}}},
        // Running sums of -1/2 per row floor to -1 at once: column 9 from row 1.
        {"negative running sum rounds down", {0, 10}, {2, 9}, {2, 20},
         {{0, 10, 10 + 0}, {1, 9, 15}, {2, 9, 20}}},
        // Top to middle ends at column 3 (4/3 truncated), middle to bottom starts at 4:
        // the middle row takes the top-to-middle value.
        {"middle row from the top-to-middle edge", {0, 0}, {3, 4}, {6, 0},
         {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 2}, {5, 0, 1}}},
        // Left edge x = row + 4 from row -4: row 0 already counts four steps.
        {"the running sum goes on through rows above 0", {-4, 0}, {4, 8}, {4, 0},
         {{0, 0, 4}, {1, 0, 5}, {2, 0, 6}, {3, 0, 7}, {4, 0, 8}}},
        {"clamped to 0 and 319: column 319 never filled", {0, -50}, {2, 400}, {2, -50},
         {{0, 0, 0 + 0}, {1, 0, 175}, {2, 0, 319}}},
        {"rows below 199 are clipped", {197, 10}, {205, 10}, {205, 18},
         {{198, 10, 11}, {199, 10, 12}}},
        {"wholly below the canvas", {200, 0}, {210, 0}, {210, 9}, {}},
        {"wholly above the canvas", {-10, 0}, {-1, 0}, {-1, 9}, {}},
        {"wholly right of the canvas", {0, 320}, {5, 320}, {5, 330}, {}},
        {"wholly left of the canvas", {0, -20}, {5, -20}, {5, -1}, {}},
        {"three points on one row fill nothing", {7, 0}, {7, 50}, {7, 100}, {}},
    };
    return cases;
}

TEST(FillTriangle, EdgeRules) {
    for (const Case& c : Cases()) {
        introtest::ResetIntro();
        // Stale edge values from an earlier triangle must not show.
        for (int r = 0; r < CanvasRows; ++r) {
            LeftEdge[r] = 100;
            RightEdge[r] = 200;
        }
        FillTriangle(c.p0, c.p1, c.p2);
        std::vector<Span> expected;
        for (const Span& s : c.spans)
            if (s.end > s.first) expected.push_back(s);
        EXPECT_EQ(FilledSpans(), expected) << c.rule;
    }
}

}  // namespace
