#include "fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "assets/assets.h"
#include "intro/intro.h"
#include "intro/state.h"
#include "shell/mainloop.h"
#include "shell/overlay.h"
#include "shell/shared.h"
#include "tests/support/golden.h"

namespace introtest {

void StartIntro() {
    ResetIntroState();
    std::memset(CurrentPalette, 0, sizeof(plat::PALETTEENTRY) * 256);
    ExpandSourcePalette();
    ExitRequest = 0;
    StatusNumber = 0;
    Display = DisplayDescriptor{};
    Display.modeWidth = 320;
    Display.modeHeight = 240;
    Display.modeBits = 8;
    OverlayVisible = 0;
    SlidePosition = 0;
    SlideDirection = 1;
    TickerStart = 0;
    TickerScroll = 0;
    std::memset(StatusLine, ' ', StatusLineSize - 1);
    std::memcpy(StatusLine, " V1.8", 5);
    StatusLine[StatusLineSize - 1] = 0;
    ModeTextLength = 0;
    std::memset(DigitBuffer, '0', sizeof DigitBuffer);
    IntroPrepare();
    PrepareOverlay();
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
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

void CheckGolden(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    ASSERT_TRUE(support::MatchesGolden(std::string(VEXMOOR_GOLDEN_DIR) + "/" + name, text));
}

std::vector<std::vector<uint8_t>> Pages() {
    std::vector<std::vector<uint8_t>> pages(1);
    for (size_t i = 0; i < sizeof PageText; ++i) {
        pages.back().push_back(PageText[i]);
        if (PageText[i] == 0x02) pages.emplace_back();
        if (PageText[i] == 0x00) break;
    }
    if (pages.back().empty()) pages.pop_back();
    return pages;
}

int TypingFrames(size_t bytes) { return static_cast<int>((bytes + 19) / 20); }

}  // namespace introtest
