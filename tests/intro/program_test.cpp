// The whole program through vexmoor-headless: checksums of the presented
// frames at the moments of the timeline that matter, the exit fades, and the
// bars sliding on Space. Frames stream from --raw on a pipe: per frame the
// 320 x 240 palette indices, then 768 palette bytes. A script line "K event"
// acts before frame K is drawn. Golden checksums are in golden/; the
// environment switch VEXMOOR_REGENERATE=1 rewrites them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "fixture.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr size_t PictureBytes = 320 * 240;
constexpr size_t FrameBytes = PictureBytes + 768;

struct Frame {
    std::vector<uint8_t> bytes;
    uint8_t pixel(int x, int y) const { return bytes[size_t(y) * 320 + x]; }
    const uint8_t* colour(int index) const { return &bytes[PictureBytes + 3 * size_t(index)]; }
};

// One golden line per frame: checksums of the logo rows (0 to 81), the text
// rows (82 to 169), the strip (170 to 239) and the palette, so that a change
// of the artwork shows where it lands.
std::string RegionChecksums(const uint8_t* frame) {
    auto part = [&](size_t from, size_t to) { return introtest::Hex(introtest::Checksum(frame + from, to - from)); };
    return "logo " + part(0, 82 * 320) + " text " + part(82 * 320, 170 * 320) + " strip " +
           part(170 * 320, PictureBytes) + " palette " + part(PictureBytes, FrameBytes);
}

struct ProgramRun {
    std::map<int, Frame> kept;  // frame number (from 1) to frame
    std::map<int, std::string> checksums;
    int frames = 0;
    int exitCode = -1;
};

std::string ScriptFile(const std::string& name, const std::string& text) {
    const std::string path = support::TempFolder("intro-" + name) + "/script.txt";
    support::WriteFile(path, text);
    return path;
}

// Runs the program for at most `frames` frames, keeping the frames whose
// numbers are in keep.
ProgramRun RunProgram(int frames, const std::string& script, const std::set<int>& keep) {
    std::vector<std::string> arguments{"--frames", std::to_string(frames), "--raw", "-"};
    if (!script.empty()) arguments.insert(arguments.end(), {"--script", script});
    arguments.insert(arguments.end(), {"--", "-nos"});
    ProgramRun run;
    std::vector<uint8_t> buffer;
    buffer.reserve(FrameBytes);
    const support::ChildResult child = support::RunHeadless(arguments, 300, [&](const uint8_t* bytes, size_t count) {
        while (count > 0) {
            const size_t take = std::min(count, FrameBytes - buffer.size());
            buffer.insert(buffer.end(), bytes, bytes + take);
            bytes += take;
            count -= take;
            if (buffer.size() < FrameBytes) continue;
            ++run.frames;
            run.checksums[run.frames] = RegionChecksums(buffer.data());
            if (keep.count(run.frames) != 0) run.kept[run.frames].bytes = buffer;
            buffer.clear();
        }
    });
    run.exitCode = child.exitCode;
    return run;
}

bool Same(const Frame& a, const Frame& b, int firstRow, int rows) {
    return std::memcmp(&a.bytes[size_t(firstRow) * 320], &b.bytes[size_t(firstRow) * 320], size_t(rows) * 320) == 0;
}

// Bottom rows wholly in the overlay's ink and paper: the strip never holds
// those indices.
int BottomBarRows(const Frame& f) {
    int rows = 0;
    for (int y = 239; y >= 200; --y) {
        for (int x = 0; x < 320; ++x)
            if (f.pixel(x, y) != 1 && f.pixel(x, y) != 255) return rows;
        ++rows;
    }
    return rows;
}

TEST(IntroProgram, TimelineFramesMatchTheirGoldenChecksums) {
    // First frame; fly-in steps; last step and its repeat; a held page; mid
    // text fade; the clearing frames; each page reset; after the wrap to the
    // title page.
    const std::vector<int> moments = {1,   7,   40,   70,   71,   300,  590,  658, 659,
                                      660, 666, 1138, 1619, 2095, 2101, 2165, 2300};
    const std::set<int> keep(moments.begin(), moments.end());
    const ProgramRun run = RunProgram(2300, "", keep);
    ASSERT_EQ(run.frames, 2300);
    EXPECT_EQ(run.exitCode, 124) << "stopped by --frames";
    std::vector<std::string> lines;
    for (int n : moments) lines.push_back(std::to_string(n) + " " + run.checksums.at(n));
    introtest::CheckGolden("program_timeline.txt", lines);

    // What the checksums stand for, checked directly.
    const Frame& first = run.kept.at(1);
    for (int i = 0; i < 768; ++i) ASSERT_LE(first.bytes[PictureBytes + i], 1) << "nearly black";
    std::vector<uint8_t> logo(320 * 46);
    for (int i = 0; i < 3680; ++i)
        for (int p = 0; p < 4; ++p) logo[4 * i + p] = LogoPlanes[p * 3680 + i];
    const Frame& held = run.kept.at(300);
    EXPECT_EQ(std::memcmp(&held.bytes[1605], logo.data(), logo.size()), 0) << "the logo at row 5, column 5";
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(held.colour(i)[c], i == 184 ? 252 : SourcePalette[3 * i + c] * 4);
    for (int n : {658, 659, 660})
        for (int y = 82; y <= 148; ++y)
            for (int x = 44; x <= 267; ++x) ASSERT_EQ(run.kept.at(n).pixel(x, y), 0) << "cleared on " << n;
    EXPECT_EQ(run.kept.at(660).colour(184)[1], 255) << "white again at the reset";
    EXPECT_TRUE(Same(run.kept.at(71), run.kept.at(70), 82, 67)) << "the repeat draws the last step again";
    EXPECT_TRUE(Same(run.kept.at(2101), run.kept.at(7), 82, 67)) << "the title page flies in again";
    EXPECT_TRUE(Same(run.kept.at(2165), run.kept.at(71), 82, 67));
    // The strip turns one stored frame a frame: 64 frames apart it repeats.
    EXPECT_TRUE(Same(run.kept.at(7), run.kept.at(71), 170, 70));
    EXPECT_FALSE(Same(run.kept.at(7), run.kept.at(40), 170, 70));
}

TEST(IntroProgram, EscBeforeTheFadeInEndsLeavesOnFrame505) {
    const ProgramRun run = RunProgram(700, ScriptFile("esc", "10 esc\n"), {503, 504, 505});
    EXPECT_EQ(run.frames, 505) << "the frame that finds black is still presented";
    EXPECT_NE(run.exitCode, 124);
    int largest = 0;
    for (int i = 0; i < 768; ++i) largest = std::max<int>(largest, run.kept.at(503).bytes[PictureBytes + i]);
    EXPECT_EQ(largest, 1) << "lowered on frames 253 to 504";
    for (int n : {504, 505})
        for (int i = 0; i < 768; ++i) ASSERT_EQ(run.kept.at(n).bytes[PictureBytes + i], 0) << n;
    introtest::CheckGolden("program_exit.txt", {"505 " + run.checksums.at(505)});
}

TEST(IntroProgram, EscDuringATextFadeFreezesTheTextColour) {
    // The text fade runs from frame 527; Esc acts before frame 560.
    constexpr int Esc = 560;
    std::set<int> keep;
    for (int n = Esc - 1; n <= Esc + 300; ++n) keep.insert(n);
    const ProgramRun run = RunProgram(1000, ScriptFile("fade", std::to_string(Esc) + " esc\n"), keep);
    const uint8_t* frozen = run.kept.at(Esc - 1).colour(184);
    const uint8_t* background = run.kept.at(Esc - 1).colour(0);
    ASSERT_GT(frozen[1], background[1]) << "still fading when Esc comes";
    const int frozenGreen = frozen[1];
    for (int k = 1; Esc - 1 + k <= run.frames; ++k) {
        const Frame& f = run.kept.at(Esc - 1 + k);
        ASSERT_EQ(f.colour(184)[1], std::max(0, frozenGreen - k)) << "frame " << Esc - 1 + k;
        ASSERT_EQ(f.colour(0)[1], std::max(0, background[1] - k)) << "frame " << Esc - 1 + k;
    }
    EXPECT_EQ(run.frames, Esc + 252) << "252 lowering frames, then the frame that finds black";
}

TEST(IntroProgram, SpaceSlidesTheBarsInAndOutOverTenFrames) {
    std::set<int> keep;
    for (int n = 298; n <= 335; ++n) keep.insert(n);
    const ProgramRun run = RunProgram(340, ScriptFile("space", "300 space\n305 space\n320 space\n"), keep);
    ASSERT_EQ(run.frames, 340);
    for (int n = 298; n <= 335; ++n) {
        int expected = 0;
        if (n >= 300 && n < 320) expected = std::min(10, n - 299);  // the press at 305 changes nothing
        if (n >= 320) expected = std::max(0, 329 - n);
        EXPECT_EQ(BottomBarRows(run.kept.at(n)), expected) << "frame " << n;
    }
}

}  // namespace
