/*
 * Puts the intro's global state back to zero, starts it and steps it frame by frame, so that tests
 * in one process do not see each other's leftovers. Checksums of memory become hex text, and lines
 * of text are compared with stored files. The built-in text is also cut into pages, from which the
 * typing time of each page can be worked out.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "assets/assets.h"
#include "intro/checkerboard.h"
#include "intro/intro.h"
#include "intro/state.h"
#include "tests/support/golden.h"

namespace introtest {

void ResetIntro() {
    std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
    std::memset(LogoImage, 0, sizeof LogoImage);
    std::memset(ScratchImage, 0, sizeof ScratchImage);
    std::memset(StripFrames, 0, sizeof StripFrames);
    std::memset(CellPositions, 0, sizeof CellPositions);
    std::memset(CellFlags, 0, sizeof CellFlags);
    Fade = {};
    Page = {};
    Board = {};
    std::memset(CurrentPalette, 0, sizeof CurrentPalette);
    std::memset(TargetPalette, 0, sizeof TargetPalette);
    StatusNumber = 0;
    ExitRequest = 0;
}

void StartIntro() {
    ResetIntro();
    ExpandSourcePalette();
    IntroPrepare();
}

void RunFrames(int n) {
    for (int i = 0; i < n; ++i) IntroFrame();
}

uint32_t Checksum(const void* bytes, size_t size) {
    uint32_t h = 2166136261u;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

std::string Hex(uint32_t value) {
    // Eight digits and the closing zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

void CheckGolden(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // A fatal failure leaves only this function; the calling test goes on.
    ASSERT_TRUE(support::MatchesGolden(std::string(VEXMOOR_GOLDEN_DIR) + "/" + name, text));
}

std::vector<std::vector<uint8_t>> Pages() {
    std::vector<std::vector<uint8_t>> pages(1);
    for (size_t i = 0; i < sizeof PageText; ++i) {
        pages.back().push_back(PageText[i]);
        // 0x02 ends a page and 0x00 ends the text; both stay in their page.
        if (PageText[i] == 0x02) pages.emplace_back();
        if (PageText[i] == 0x00) break;
    }
    // Drops the page opened after a final 0x02 when no byte followed it.
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

// Rounds up: 20 bytes take 1 frame, 21 take 2.
int TypingFrames(size_t bytes) { return static_cast<int>((bytes + 19) / 20); }

}  // namespace introtest
