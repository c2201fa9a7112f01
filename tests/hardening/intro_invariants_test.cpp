// A million intro frames with every state variable checked after each one:
// counters within their ranges, flags 0 or 1, and the pages coming round in
// text order with the same frame pattern on every pass through the text.
#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "intro/intro.h"
#include "intro/state.h"
#include "tests/intro/fixture.h"

namespace {

constexpr long DefaultFrames = 1000000;

// The text fade lowers each component by one a frame from 255; then three
// clearing frames: the countdown goes no lower than this before the reset.
constexpr int32_t LowestCountdown = -(255 + 3);

// Start offsets of the pages in PageText: 0, and the byte after each page end.
std::vector<uint32_t> PageStarts() {
    std::vector<uint32_t> starts{0};
    for (uint32_t i = 0; i < sizeof(PageText); ++i) {
        if (PageText[i] == TextEnd) break;
        if (PageText[i] == PageEnd && i + 1 < sizeof(PageText) && PageText[i + 1] != TextEnd)
            starts.push_back(i + 1);
    }
    return starts;
}

bool IsFlag(int32_t v) { return v == 0 || v == 1; }

std::string StateText() {
    char text[400];
    std::snprintf(text, sizeof text,
                  "FadeInDone %d FadeOutDone %d TextWaiting %d PageComplete %d TextCursor %u "
                  "FlagsCleared %d WriteRow %d WriteColumn %d FlyStep %d FlyRepeat %d FlyFinished %d "
                  "HoldBlocked %d HoldCountdown %d TextFadeActive %d ClearCount %d StripIndex %u",
                  Fade.FadeInDone, Fade.FadeOutDone, Page.TextWaiting, Page.PageComplete, Page.TextCursor, Page.FlagsCleared, Page.WriteRow,
                  Page.WriteColumn, Page.FlyStep, Page.FlyRepeat, Page.FlyFinished, Fade.HoldBlocked, Fade.HoldCountdown,
                  Fade.TextFadeActive, Fade.ClearCount, Board.StripIndex);
    return text;
}

long FramesToRun() {
    const char* text = std::getenv("VEXMOOR_INTRO_FRAMES");
    return text ? std::atol(text) : DefaultFrames;
}

TEST(IntroInvariants, EveryCounterStaysInRangeAndThePagesCycleInOrder) {
    introtest::StartIntro();
    const std::vector<uint32_t> starts = PageStarts();
    ASSERT_GE(starts.size(), 2u);

    const long frames = FramesToRun();
    std::vector<long> resetFrames;      // frames on which a page reset happened
    std::vector<uint32_t> endCursors;   // Page.TextCursor as each page's end was read
    int32_t lowestCountdown = HoldFrames;
    int32_t lastPageComplete = Page.PageComplete;
    int32_t lastHoldBlocked = Fade.HoldBlocked;
    uint32_t lastStrip = Board.StripIndex;

    for (long frame = 1; frame <= frames; ++frame) {
        IntroFrame();
        const bool ok = IsFlag(Fade.FadeInDone) && Fade.FadeOutDone == 0 && IsFlag(Page.TextWaiting) && IsFlag(Page.PageComplete) &&
                        IsFlag(Page.FlagsCleared) && IsFlag(Page.FlyRepeat) && IsFlag(Page.FlyFinished) &&
                        IsFlag(Fade.HoldBlocked) && IsFlag(Fade.TextFadeActive) && Page.FlyStep >= 0 &&
                        Page.FlyStep <= FlySteps && Fade.HoldCountdown <= HoldFrames &&
                        Fade.HoldCountdown >= LowestCountdown && Fade.ClearCount >= 0 && Fade.ClearCount <= 3 &&
                        Board.StripIndex < StripFrameCount && Board.StripIndex == (lastStrip + 1) % StripFrameCount &&
                        Page.TextCursor < sizeof(PageText) && Page.WriteRow >= 0 && Page.WriteColumn >= 0 &&
                        ExitRequest == 0;
        if (!ok) FAIL() << "frame " << frame << ": " << StateText();
        if (Fade.HoldCountdown < lowestCountdown) lowestCountdown = Fade.HoldCountdown;
        // The countdown only runs once the fly-in has ended.
        if (Fade.HoldBlocked == 1 && Fade.HoldCountdown != HoldFrames) FAIL() << "frame " << frame << ": " << StateText();

        if (lastPageComplete == 0 && Page.PageComplete == 1) endCursors.push_back(Page.TextCursor);
        if (lastHoldBlocked == 0 && Fade.HoldBlocked == 1) resetFrames.push_back(frame);
        lastPageComplete = Page.PageComplete;
        lastHoldBlocked = Fade.HoldBlocked;
        lastStrip = Board.StripIndex;
    }
    RecordProperty("LowestHoldCountdown", lowestCountdown);
    RecordProperty("PageResets", int(resetFrames.size()));

    // Each page's end leaves the cursor at the next page's start, in order.
    ASSERT_GT(endCursors.size(), 2 * starts.size()) << "at least two passes through the text";
    for (size_t i = 0; i < endCursors.size(); ++i)
        ASSERT_EQ(endCursors[i], starts[(i + 1) % starts.size()]) << "page end " << i;

    // After the first pass, the gaps between page resets repeat page by page.
    const size_t pages = starts.size();
    ASSERT_GT(resetFrames.size(), 2 * pages + 1);
    std::vector<long> gaps;
    for (size_t i = 1; i < resetFrames.size(); ++i) gaps.push_back(resetFrames[i] - resetFrames[i - 1]);
    for (size_t i = 0; i + pages < gaps.size(); ++i) {
        ASSERT_EQ(gaps[i + pages], gaps[i]) << "gap " << i;
        // At least the fly-in (64 steps and the repeat), the hold and the clearing.
        ASSERT_GT(gaps[i], FlySteps + 1 + HoldFrames + 3) << "gap " << i;
    }
    long cycle = 0;
    for (size_t i = 0; i < pages; ++i) cycle += gaps[i];
    std::printf("intro: %ld frames, %zu page resets, text cycle %ld frames over %zu pages, lowest HoldCountdown %d\n",
                frames, resetFrames.size(), cycle, pages, lowestCountdown);
}

}  // namespace
