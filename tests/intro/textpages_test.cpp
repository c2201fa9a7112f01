// The text pages: the flight positions (golden), the writer's handling of
// the page bytes, and the grid draw into the text window.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "assets/assets.h"
#include "fixture.h"
#include "intro/state.h"
#include "intro/textpages.h"

namespace {

// Follows a page from bytes to pixels. WriteGlyph takes page bytes one at a time, puts glyph
// images in GlyphStore and marks their cells in CellFlags; DrawTextGrid then draws the flagged
// cells at the CellPositions of the current FlyStep. The tests enter this path at different
// points, setting the Page fields by hand where they skip the writer. They overwrite shared state,
// so the intro is started afresh before each one.
class TextPages : public ::testing::Test {
protected:
    void SetUp() override { introtest::StartIntro(); }
    void UsePage(const std::string& text) {
        // PageSource points into this member, so the text must outlive the writer's calls, and the
        // pointer is taken only after the copy, which may move the storage.
        page.assign(text.begin(), text.end());
        Page.PageSource = page.data();
        Page.PageSourceLength = static_cast<uint32_t>(page.size());
    }
    std::vector<uint8_t> page;
};

// A position is 320 * row + column: 19888 is row 62, column 48.
int RowOf(uint16_t p) { return p / 320; }
int ColumnOf(uint16_t p) { return p % 320; }

TEST_F(TextPages, CellPositionsMatchTheirGoldenTable) {
    std::vector<std::string> lines;
    for (int i = 0; i < FlySteps; ++i) {
        std::string line = std::to_string(i) + ":";
        for (int cell = 0; cell < CellCount; ++cell) line += " " + std::to_string(CellPositions[i][cell]);
        lines.push_back(line);
    }
    introtest::CheckGolden("cell_positions.txt", lines);
}

TEST_F(TextPages, LastStepIsAnExactGridAndEveryStepStaysInTheCanvasWindow) {
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 28; ++c) {
            // Step 63 is the last. Cell 195, at row 6, column 27, ends at row 122, column 264.
            const uint16_t p = CellPositions[63][28 * r + c];
            ASSERT_EQ(RowOf(p), 62 + 10 * r) << r << "," << c;
            ASSERT_EQ(ColumnOf(p), 48 + 8 * c) << r << "," << c;
        }
    std::set<std::pair<int, int>> reachesRow165;
    for (int i = 0; i < FlySteps; ++i)
        for (int cell = 0; cell < CellCount; ++cell) {
            const uint16_t p = CellPositions[i][cell];
            // The canvas row is the position's row plus 36, while the screen row is plus 20, with
            // the column less 4. Cell 0 on the last step is thus at canvas row 98 and screen row
            // 82.
            const int top = RowOf(p) + 36, left = ColumnOf(p);
            ASSERT_GE(top, 98) << "step " << i << " cell " << cell;
            ASSERT_LE(top + 6, 165) << "step " << i << " cell " << cell;
            ASSERT_GE(left, 48) << "step " << i << " cell " << cell;
            ASSERT_LE(left + 7, 271) << "step " << i << " cell " << cell;
            if (top + 6 == 165) reachesRow165.insert({i, cell});
        }
    // Canvas row 165 matches screen row 149, one below the text window's last row, so the steps
    // that reach it are pinned exactly. Only the last cell does.
    EXPECT_EQ(reachesRow165, (std::set<std::pair<int, int>>{{55, 195}, {57, 195}, {58, 195}, {59, 195}, {60, 195}}));
    for (size_t i = 0; i < sizeof ScratchImage; ++i) ASSERT_EQ(ScratchImage[i], 0) << "cleared at the end";
}

// A call takes one byte until the page is complete and none after that, so calls may exceed
// cursor: "A\x02BC" gets six calls and stops at 2.
struct WriterCase {
    const char* rule;
    std::string text;
    int calls;                 // WriteGlyph calls
    std::vector<int> flagged;  // cells with a flag
    uint32_t cursor;           // Page.TextCursor afterwards
    int pageComplete;
};

TEST_F(TextPages, WriterCases) {
    // Exactly one full row, cells 0 to 27. The line end after it must lead to cell 28, not 56.
    const std::string line28(28, 'A');
    const std::vector<WriterCase> cases = {
        {"line end moves to the next row", "AB\x01" "C\x02", 6, {0, 1, 28}, 5, 1},
        {"a space takes its cell", " A\x02", 3, {0, 1}, 3, 1},
        {"a lower-case letter takes a cell", "aZ\x02", 3, {0, 1}, 3, 1},
        {"empty lines only move down", "\x01\x01" "X\x02", 4, {56}, 4, 1},
        {"a 28-character line and its line end leave no gap", line28 + "\x01" "X\x02", 31,
         [] { std::vector<int> v; for (int i = 0; i <= 28; ++i) v.push_back(i); return v; }(), 31, 1},
        {"the text end sends the reader back to the start", std::string("A\x01\x00", 3), 3, {0}, 0, 1},
        {"a complete page reads nothing more", "A\x02" "BC", 6, {0}, 2, 1},
        {"one byte a call", "ABCDE", 3, {0, 1, 2}, 3, 0},
        {"a character past column 27 is read and dropped", line28 + "B\x01" "C\x02", 32,
         [] { std::vector<int> v; for (int i = 0; i <= 28; ++i) v.push_back(i); return v; }(), 32, 1},
        {"reading past the text's end counts as its end", "AB", 5, {0, 1}, 0, 1},
    };
    for (const WriterCase& c : cases) {
        // SetUp runs once for the whole test, so each case needs its own start to lose the last
        // case's flags and cursor.
        introtest::StartIntro();
        UsePage(c.text);
        for (int i = 0; i < c.calls; ++i) WriteGlyph();
        std::vector<int> flagged;
        for (int cell = 0; cell < CellCount; ++cell)
            if (CellFlags[cell] != 0) flagged.push_back(cell);
        EXPECT_EQ(flagged, c.flagged) << c.rule;
        EXPECT_EQ(Page.TextCursor, c.cursor) << c.rule;
        EXPECT_EQ(Page.PageComplete, c.pageComplete) << c.rule;
        // Completing a page must also leave the flight ready to begin at step 0.
        if (c.pageComplete == 1) {
            EXPECT_EQ(Page.TextWaiting, 0) << c.rule;
            EXPECT_EQ(Page.FlyStep, 0) << c.rule;
            EXPECT_EQ(Page.FlyFinished, 0) << c.rule;
            EXPECT_EQ(Page.FlagsCleared, 0) << c.rule;
        }
    }
}

TEST_F(TextPages, GlyphsComeFromTheFontAndOtherBytesGetTheBlank) {
    UsePage("Z9*aA\x02");
    std::memset(GlyphStore, 0xAA, GlyphStoreBytes);
    for (int i = 0; i < 6; ++i) WriteGlyph();
    // A glyph's number is its character's place in IntroCharset: Z is 26, 9 is 36, * is 37. The
    // lower-case a is not in the set and gets glyph 0.
    const int glyphs[5] = {26, 36, 37, 0, 1};
    for (int cell = 0; cell < 5; ++cell)
        for (int y = 0; y < 7; ++y)
            ASSERT_EQ(std::memcmp(GlyphStore + 56 * cell + 8 * y, IntroFont + 432 * y + 8 * glyphs[cell], 8), 0)
                << "cell " << cell << " row " << y;
    EXPECT_EQ(GlyphStore[56 * 5], 0xAA) << "unwritten cells keep their old images";
}

TEST_F(TextPages, NextPageClearsTheFlagsButNotTheStore) {
    UsePage("AB\x02" "C\x02");
    for (int i = 0; i < 3; ++i) WriteGlyph();
    // The second page has one letter and writes only cell 0, so this mark in cell 1 must survive.
    GlyphStore[56 * 1] = 0x77;
    // While PageComplete is 1 the writer reads nothing, so the second page needs it lowered.
    Page.PageComplete = 0;
    WriteGlyph();
    EXPECT_EQ(CellFlags[0], 1);
    EXPECT_EQ(CellFlags[1], 0);
    EXPECT_EQ(GlyphStore[56 * 1], 0x77);
}

TEST_F(TextPages, WriteGlyphsConsumesTwentyBytesAFrame) {
    // 52 bytes with the line end and the page end, which count like letters: the cursor goes 20,
    // 40, then stops at 52.
    UsePage(std::string(25, 'A') + "\x01" + std::string(25, 'B') + "\x02");
    WriteGlyphs();
    EXPECT_EQ(Page.TextCursor, 20u);
    WriteGlyphs();
    EXPECT_EQ(Page.TextCursor, 40u);
    WriteGlyphs();
    EXPECT_EQ(Page.TextCursor, 52u);
    EXPECT_EQ(Page.PageComplete, 1);
}

// A marker in each cell's image shows where the cell lands on screen.
TEST_F(TextPages, LastStepPutsCellRowRColumnCAtScreenRow82Plus10RColumn44Plus8C) {
    for (int cell = 0; cell < CellCount; ++cell) {
        CellFlags[cell] = 1;
        // An image is 7 rows of 8 bytes. Zero bytes are transparent, so only the two marks below
        // show.
        std::memset(GlyphStore + 56 * cell, 0, 56);
        GlyphStore[56 * cell] = 184;
        GlyphStore[56 * cell + 8 * 6 + 6] = 185;
    }
    std::memset(ScreenBuffer, 0xEE, sizeof ScreenBuffer);
    Page.TextWaiting = 0;
    Page.FlyFinished = 0;
    // Chooses the exact-grid step directly, without the 63 draws before it.
    Page.FlyStep = 63;
    DrawTextGrid();
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 28; ++c) {
            ASSERT_EQ(ScreenBuffer[(82 + 10 * r) * 320 + 44 + 8 * c], 184) << r << "," << c;
            ASSERT_EQ(ScreenBuffer[(88 + 10 * r) * 320 + 50 + 8 * c], 185) << r << "," << c;
        }
    int marked = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t b = ScreenBuffer[y * 320 + x];
            // Seven cell rows, 10 apart and 7 high, span 67 rows; 28 cells of 8 span 224 columns.
            const bool inWindow = y >= 82 && y <= 148 && x >= 44 && x <= 267;
            if (!inWindow) ASSERT_EQ(b, 0xEE) << "outside the text window " << x << "," << y;
            else ASSERT_NE(b, 0xEE) << "the whole window is replaced " << x << "," << y;
            marked += b == 184 || b == 185;
        }
    EXPECT_EQ(marked, 2 * CellCount);
    EXPECT_EQ(StatusNumber, 63u * 392);
    EXPECT_EQ(Page.FlyStep, 64);
    // Step 63 has been drawn, yet one repeat draw is still due before the flight counts as
    // finished.
    EXPECT_EQ(Page.FlyRepeat, 1);
}

TEST_F(TextPages, TransparentBytesKeepWhatEarlierCellsDrew) {
    // Cells 0 and 1 drawn at the same place: the later one wins where it is
    // not transparent.
    CellFlags[0] = CellFlags[1] = 1;
    std::memset(GlyphStore, 0, 112);
    GlyphStore[0] = 10;
    GlyphStore[1] = 11;
    GlyphStore[56 + 1] = 12;
    // Both cells now land on the same pixels at step 5, so drawing order decides what shows.
    CellPositions[5][1] = CellPositions[5][0];
    Page.TextWaiting = 0;
    Page.FlyStep = 5;
    DrawTextGrid();
    const uint16_t p = CellPositions[5][0];
    const int at = (RowOf(p) + 20) * 320 + ColumnOf(p) - 4;
    // Cell 1 has 0 here, so cell 0's 10 stays; in the next column its 12 replaces 11.
    EXPECT_EQ(ScreenBuffer[at], 10);
    EXPECT_EQ(ScreenBuffer[at + 1], 12);
    EXPECT_EQ(StatusNumber, 5u * 392);
}

}  // namespace
