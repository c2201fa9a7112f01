// The intro's timeline, frame by frame: fade-in, the page cycle (typing,
// fly-in, repeat, hold, text fade, clearing, reset) in page order without
// end, StatusNumber's last writer on every frame, and the exit fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fixture.h"
#include "intro/state.h"

namespace {

// One page's cycle, from the data: frame numbers count IntroFrame calls from 1.
struct PageCycle {
    // First and last frames are both inclusive. The phases follow one another in this order,
    // except that the hold may wait for the fade-in, and reset is also the next cycle's
    // typingFirst.
    int typingFirst, typingLast, flyFirst, flyLast, repeat, holdFirst, fadeFirst, fadeLast, reset;
};

// Fades move one step a frame, so the largest component sets how many frames the fade-in needs.
int LargestTargetComponent() {
    int largest = 0;
    for (const auto& e : TargetPalette) largest = std::max({largest, int(e.peRed), int(e.peGreen), int(e.peBlue)});
    return largest;
}

// Frames the text colour takes from white to the background.
int TextFadeFrames() {
    // The smallest background component is farthest from 255 and arrives last; a smallest value of
    // 124 gives 131 frames.
    const auto& b = TargetPalette[0];
    return 255 - std::min({int(b.peRed), int(b.peGreen), int(b.peBlue)});
}

// Adds cycles until one would start after the last frame asked for, so the final cycle may run
// past it.
std::vector<PageCycle> ExpectedCycles(int frames) {
    const auto pages = introtest::Pages();
    const int fadeInDone = LargestTargetComponent() + 1;
    std::vector<PageCycle> cycles;
    int start = 1;
    for (size_t p = 0; start <= frames; ++p) {
        PageCycle c;
        // Typing takes 20 bytes a frame, so the 120-byte first page fills frames 1 to 6.
        const int typing = introtest::TypingFrames(pages[p % pages.size()].size());
        c.typingFirst = start;
        c.typingLast = start + typing - 1;
        c.flyFirst = c.typingLast + 1;
        c.flyLast = c.flyFirst + 63;
        c.repeat = c.flyLast + 1;
        // The hold needs both the flight and the fade-in to be over. On the first page the repeat
        // is on 71 but the fade-in ends on 253, so the hold starts there; on the second it starts
        // on 731, right after the repeat.
        c.holdFirst = std::max(c.repeat + 1, fadeInDone);
        // The countdown starts at 275 and its first hold frame already leaves 274, so it reaches
        // 0, and the fade starts, 274 frames later: 253 + 274 = 527.
        c.fadeFirst = c.holdFirst + 274;
        c.fadeLast = c.fadeFirst + TextFadeFrames() - 1;
        // Three clearing frames follow the fade, the third being the reset: 657 + 3 = 660.
        c.reset = c.fadeLast + 3;
        cycles.push_back(c);
        // The reset frame already types the next page, so the new cycle begins on it and not one
        // frame later.
        start = c.reset;
    }
    return cycles;
}

// StatusNumber after each frame: the fade-in, then the text fade, then the
// text draw, each overwriting what came before in the frame.
std::vector<uint32_t> ExpectedStatusNumbers(int frames) {
    const int fadeIn = LargestTargetComponent();
    std::vector<uint32_t> status(frames + 1, 0);
    const auto cycles = ExpectedCycles(frames);
    for (int n = 1; n <= frames; ++n) {
        // A frame in which nothing writes StatusNumber keeps the value of the frame before.
        uint32_t v = status[n - 1];
        if (n <= fadeIn + 1) v = n <= fadeIn ? 1 : 0;
        for (const PageCycle& c : cycles) {
            // The order of these tests matters, as a later one wins: on frame 8 the fade-in's 1
            // gives way to the flight's 392 * (8 - 7) = 392.
            if (n >= c.fadeFirst && n <= c.fadeLast) v = 1;
            if (n > c.fadeLast && n <= c.reset) v = 0;
            if (n >= c.flyFirst && n <= c.flyLast) v = 392u * (n - c.flyFirst);
            // The repeat draws step 63 again, so the value stays at 63 * 392 = 24696.
            if (n == c.repeat) v = 24696;
        }
        status[n] = v;
    }
    return status;
}

class Timeline : public ::testing::Test {
protected:
    // Frame numbers count from 1 after a start, so no test may inherit another's frames.
    void SetUp() override { introtest::StartIntro(); }
};

// Runs no frames: it pins the helpers' results to literal numbers, so an error in their formulas
// cannot pass unnoticed into the tests that use them as expectations.
TEST_F(Timeline, BuiltInDataGivesTheKnownFrameNumbers) {
    EXPECT_EQ(LargestTargetComponent(), 252);
    EXPECT_EQ(TextFadeFrames(), 131);
    const auto c = ExpectedCycles(2200);
    ASSERT_GE(c.size(), 5u);
    const int typingLast[5] = {6, 665, 1146, 1622, 2100};
    const int flyFirst[5] = {7, 666, 1147, 1623, 2101};
    const int fadeFirst[5] = {527, 1005, 1486, 1962, 2440};
    const int reset[4] = {660, 1138, 1619, 2095};
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(c[p].typingLast, typingLast[p]) << "page " << p;
        EXPECT_EQ(c[p].flyFirst, flyFirst[p]) << "page " << p;
        EXPECT_EQ(c[p].fadeFirst, fadeFirst[p]) << "page " << p;
        if (p < 4) {
            EXPECT_EQ(c[p].reset, reset[p]) << "page " << p;
        }
    }
    EXPECT_EQ(c[0].repeat, 71);
    EXPECT_EQ(c[0].holdFirst, 253);
    EXPECT_EQ(c[0].fadeLast, 657);
    EXPECT_EQ(c[1].repeat, 730);
    EXPECT_EQ(c[3].flyLast, 1686);
    // Beyond its 6 typing frames a cycle takes 64 for the flight, 1 repeat, 274 of hold, 131 of
    // fade and 2 of clearing, 472 in all. The third clearing frame belongs to the next cycle.
    EXPECT_EQ(c[1].reset - c[0].reset, 6 + 472);
}

TEST_F(Timeline, FadeInRaisesOneStepAFrameAndEndsOnTheFrameAfter) {
    const int last = LargestTargetComponent();
    for (int n = 1; n <= last + 1; ++n) {
        IntroFrame();
        ASSERT_EQ(Fade.FadeInDone, n == last + 1 ? 1 : 0) << "frame " << n;
        // Every component is the smaller of its target and the frame number.
        for (int i = 0; i < 256; i += 17) {
            // A component with target 100 equals the frame number up to frame 100 and then stays.
            ASSERT_EQ(CurrentPalette[i].peRed, std::min<int>(TargetPalette[i].peRed, n)) << n;
            ASSERT_EQ(CurrentPalette[i].peBlue, std::min<int>(TargetPalette[i].peBlue, n)) << n;
        }
    }
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(CurrentPalette[i].peRed, TargetPalette[i].peRed);
        ASSERT_EQ(CurrentPalette[i].peGreen, TargetPalette[i].peGreen);
        ASSERT_EQ(CurrentPalette[i].peBlue, TargetPalette[i].peBlue);
    }
}

TEST_F(Timeline, PagesCycleFrameExactlyWithStatusNumberFromItsLastWriter) {
    // The fifth cycle resets on frame 2573, so this passes through every page and the first page a
    // second time.
    constexpr int Frames = 2600;
    const auto cycles = ExpectedCycles(Frames);
    const auto status = ExpectedStatusNumbers(Frames);
    const auto pages = introtest::Pages();
    // Gives the index of the cycle whose chosen frame is n, or -1, so a result of 0 or more means
    // that the event falls on this frame.
    auto cycleWith = [&](auto pick, int n) {
        for (size_t i = 0; i < cycles.size(); ++i)
            if (pick(cycles[i]) == n) return int(i);
        return -1;
    };
    // HoldBlocked is taken as already 1 before frame 1, so the start does not count as a page
    // reset.
    int prevPageComplete = 0, prevFade = 0, prevBlocked = 1;
    for (int n = 1; n <= Frames; ++n) {
        IntroFrame();
        ASSERT_EQ(StatusNumber, status[n]) << "frame " << n;
        ASSERT_EQ(ExitRequest, 0);
        // Page ends, text fade starts and page resets fall on their frames.
        EXPECT_EQ(Page.PageComplete == 1 && prevPageComplete == 0,
                  cycleWith([](const PageCycle& c) { return c.typingLast; }, n) >= 0) << "frame " << n;
        EXPECT_EQ(Fade.TextFadeActive == 1 && prevFade == 0,
                  cycleWith([](const PageCycle& c) { return c.fadeFirst; }, n) >= 0) << "frame " << n;
        EXPECT_EQ(Fade.HoldBlocked == 1 && prevBlocked == 0,
                  cycleWith([](const PageCycle& c) { return c.reset; }, n) >= 0) << "frame " << n;
        // Stored only after the comparisons above, which need the values of the frame before.
        prevPageComplete = Page.PageComplete;
        prevFade = Fade.TextFadeActive;
        prevBlocked = Fade.HoldBlocked;

        if (int p = cycleWith([](const PageCycle& c) { return c.flyFirst; }, n); p >= 0) {
            // The first flight frame has already drawn step 0, so the counter stands at 1
            // afterwards.
            EXPECT_EQ(Page.FlyStep, 1) << n;
            EXPECT_EQ(Page.FlyRepeat, 0) << n;
        }
        if (int p = cycleWith([](const PageCycle& c) { return c.flyLast; }, n); p >= 0) {
            EXPECT_EQ(Page.FlyStep, 64) << n;
            EXPECT_EQ(Page.FlyRepeat, 1) << n;
            EXPECT_EQ(Fade.HoldBlocked, 1) << n;
        }
        if (int p = cycleWith([](const PageCycle& c) { return c.repeat; }, n); p >= 0) {
            // The extra draw uses up FlyRepeat, marks the flight finished and lifts the block on
            // the hold.
            EXPECT_EQ(Page.FlyRepeat, 0) << n;
            EXPECT_EQ(Page.FlyFinished, 1) << n;
            EXPECT_EQ(Fade.HoldBlocked, 0) << n;
            EXPECT_EQ(Fade.HoldCountdown, 275) << "the countdown starts the frame after " << n;
        }
        if (int p = cycleWith([](const PageCycle& c) { return c.holdFirst; }, n); p >= 0) {
            EXPECT_EQ(Fade.HoldCountdown, 274) << n;
        }
        if (int p = cycleWith([](const PageCycle& c) { return c.fadeFirst; }, n); p >= 0) {
            EXPECT_EQ(Fade.HoldCountdown, 0) << n;
            const auto& t = CurrentPalette[TextColour];
            EXPECT_EQ(t.peGreen, 254) << "white, then one step, on " << n;
        }
        for (int k = 1; k <= 3; ++k) {
            if (int p = cycleWith([&](const PageCycle& c) { return c.fadeLast + k; }, n); p >= 0) {
                // Gives 1, 2, 0: the counter is back at 0 on the third clearing frame, which is
                // the reset.
                EXPECT_EQ(Fade.ClearCount, k % 3) << n;
                // The window must be empty on the reset frame too, although typing has begun: new
                // glyphs stay unseen until their flight.
                for (int y = 82; y <= 148; ++y)
                    for (int x = 44; x <= 267; ++x) ASSERT_EQ(ScreenBuffer[320 * y + x], 0) << n;
                const auto& t = CurrentPalette[TextColour];
                // The text colour rests on the background for two frames and turns white only on
                // the third, when no text is left on screen to flash.
                if (k < 3) {
                    EXPECT_EQ(t.peRed, CurrentPalette[0].peRed) << n;
                    EXPECT_EQ(t.peGreen, CurrentPalette[0].peGreen) << n;
                    EXPECT_EQ(t.peBlue, CurrentPalette[0].peBlue) << n;
                } else {
                    EXPECT_EQ(t.peRed, 255) << n;
                    EXPECT_EQ(t.peGreen, 255) << n;
                    EXPECT_EQ(t.peBlue, 255) << n;
                    EXPECT_EQ(Fade.HoldCountdown, 275) << n;
                    EXPECT_EQ(Page.PageComplete, 0) << "typing of the next page begins in " << n;
                    const size_t next = (p + 1) % pages.size();
                    // TextCursor counts from the start of the whole text, not of the page: after
                    // the first reset it is 120 + 20 = 140.
                    uint32_t offset = 0;
                    for (size_t q = 0; q < next; ++q) offset += uint32_t(pages[q].size());
                    EXPECT_EQ(Page.TextCursor, offset + std::min<uint32_t>(20, uint32_t(pages[next].size())))
                        << "20 bytes of the next page read in the reset frame " << n;
                }
            }
        }
        // After the closing page the title page follows.
        if (n == cycles[4].typingLast) {
            // The fourth page's closing 0x00 put the cursor back to 0, so it counts from the start
            // of the text again.
            EXPECT_EQ(Page.TextCursor, uint32_t(pages[0].size())) << n;
        }
    }
}

// The host is asked for an upload on every frame a fade works: each fade-in
// frame (its last, which changes nothing, included), each text fade and
// clearing frame, and once more on a page reset, after the text turns white.
TEST_F(Timeline, ThePaletteGoesToTheHostOnEveryFrameAFadeWorks) {
    constexpr int Frames = 2600;
    const auto cycles = ExpectedCycles(Frames);
    const int fadeInLast = LargestTargetComponent() + 1;
    for (int n = 1; n <= Frames; ++n) {
        // A sum, not a flag: frame 527 expects one upload, frame 660 two, and a typing frame after
        // the fade-in none.
        int expected = n <= fadeInLast ? 1 : 0;
        for (const PageCycle& c : cycles) {
            if (n >= c.fadeFirst && n <= c.reset) expected += 1;
            if (n == c.reset) expected += 1;
        }
        // The counter keeps running, so only its growth during this frame is compared.
        const int before = introtest::PaletteUploads;
        IntroFrame();
        ASSERT_EQ(introtest::PaletteUploads - before, expected) << "frame " << n;
    }
}

struct ExitCase {
    int requestBefore;  // ExitRequest = 1 just before this frame
    int code;
};

TEST_F(Timeline, ExitBeforeTheFadeInEndsFadesOutFrom253AndLeavesOn505) {
    const int last = LargestTargetComponent();
    // Requests on the first frame, midway, on the last raising frame and on the frame that would
    // end the fade-in must all leave on the same frame.
    for (const ExitCase c : {ExitCase{1, 1}, ExitCase{100, 2}, ExitCase{252, 3}, ExitCase{253, 1}}) {
        introtest::StartIntro();
        for (int n = 1; n <= 2 * last + 1; ++n) {
            if (n == c.requestBefore) ExitRequest = c.code;
            IntroFrame();
            if (n <= last) {
                ASSERT_EQ(Fade.FadeInDone, 0) << n;
            } else if (n <= 2 * last) {
                // Lowered on frames 253 to 504: every component is its
                // target less the frames of fade-out so far.
                const int down = n - last;
                for (int i = 0; i < 256; i += 5)
                    ASSERT_EQ(CurrentPalette[i].peGreen, std::max(0, int(TargetPalette[i].peGreen) - down)) << n;
                // The request keeps its code during the fade-out and turns to -1 only once that is
                // done.
                ASSERT_EQ(ExitRequest, c.code) << n;
                ASSERT_EQ(StatusNumber, 1u) << n;
            }
            ASSERT_EQ(Fade.HoldCountdown, 275) << "no hold while leaving, frame " << n;
            ASSERT_EQ(Fade.TextFadeActive, 0) << n;
        }
        EXPECT_EQ(Fade.FadeOutDone, 1) << "request before " << c.requestBefore;
        EXPECT_EQ(ExitRequest, -1) << "on frame " << 2 * last + 1;
        EXPECT_EQ(StatusNumber, 0u);
        EXPECT_EQ(Page.FlyFinished, 1) << "the title page still flew in";
        for (const auto& e : CurrentPalette) ASSERT_EQ(e.peRed | e.peGreen | e.peBlue, 0);
    }
    EXPECT_EQ(2 * last + 1, 505);
}

TEST_F(Timeline, ExitDuringATextFadeFreezesTheTextColourThenFadesItToBlack) {
    const auto cycles = ExpectedCycles(700);
    // Frame 567 is the 41st step of the text fade, which explains 255 - 41 = 214 below.
    const int asked = cycles[0].fadeFirst + 40;
    introtest::RunFrames(asked);
    const plat::PALETTEENTRY frozen = CurrentPalette[TextColour];
    EXPECT_EQ(frozen.peGreen, 255 - 41);
    // Measured on the palette as it stands now, since the fade-out starts from there and the text
    // colour has left its target.
    int largest = 0;
    for (const auto& e : CurrentPalette) largest = std::max({largest, int(e.peRed), int(e.peGreen), int(e.peBlue)});
    ExitRequest = 1;
    // The extra pass finds nothing left to lower, and that is the frame on which ExitRequest
    // becomes -1.
    for (int k = 1; k <= largest + 1; ++k) {
        IntroFrame();
        const auto& t = CurrentPalette[TextColour];
        ASSERT_EQ(t.peRed, std::max(0, frozen.peRed - k)) << k;
        ASSERT_EQ(t.peGreen, std::max(0, frozen.peGreen - k)) << k;
        ASSERT_EQ(t.peBlue, std::max(0, frozen.peBlue - k)) << k;
        // The text fade is suspended, not completed: it stays active and no clearing frame is
        // counted while the whole palette goes down.
        ASSERT_EQ(Fade.TextFadeActive, 1);
        ASSERT_EQ(Fade.ClearCount, 0);
        ASSERT_EQ(ExitRequest, k == largest + 1 ? -1 : 1) << k;
    }
}

}  // namespace
