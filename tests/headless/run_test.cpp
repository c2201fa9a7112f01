// The vexmoor-headless executable itself: bad options stop it before the
// program runs, the asset dump, and sound that is the same on every run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using Outcome = support::ChildResult;

// The tests below take an empty result to mean that no such file was written.
std::string Slurp(const std::string& path) { return support::ReadFile(path); }

std::string Folder(const std::string& name) { return support::TempFolder(name); }

Outcome Start(const std::vector<std::string>& arguments) { return support::RunHeadless(arguments, 300); }

TEST(Executable, BadInputStopsBeforeTheProgramRuns) {
    const std::string script = Folder("script") + "/bad.txt";
    std::ofstream(script) << "1 esc\n\n2 escape\n";
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--refuse", "12x"}, "--refuse: \"12x\" is not a mode"},
        {{"--fail", "Unknown"}, "--fail: \"Unknown\" is not a known step"},
        {{"--frames"}, "--frames: a value is missing"},
        {{"--script", script}, "bad.txt:3: unknown event \"escape\""},
    };
    for (const auto& c : cases) {
        const Outcome run = Start(c.arguments);
        // 2 is the code for refused input, distinct from the 124 of a run that reached its limit.
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "the program did not run";
    }
}

TEST(Executable, HelpListsTheOptions) {
    const Outcome run = Start({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Help that was asked for goes to standard output with code 0, whereas errors are looked for
    // in the other stream.
    EXPECT_NE(run.out.find("--script FILE"), std::string::npos);
    EXPECT_NE(run.out.find("QueryInterface.notify"), std::string::npos);
}

TEST(Executable, DumpsTheBuiltInData) {
    const std::string folder = Folder("dump");
    const Outcome run = Start({"--dump-assets", folder});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Fixed sizes are compared exactly, the others just have to hold something. The logo's 4 *
    // 3680 bytes are 14720, as many as the 320 x 46 pixels of logo.png.
    const struct {
        const char* name;
        size_t size;  // 0: any non-empty size
    } files[] = {
        {"SourcePalette.bin", 768}, {"LogoPlanes.bin", 4 * 3680}, {"IntroFont.bin", 3024},
        {"PageText.bin", 491},      {"LoaderFont.bin", 420},      {"TickerText.bin", 0},
        {"module.xm", 0},           {"icon.ico", 0},              {"logo.png", 0},
        {"intro-font.png", 0},      {"loader-font.png", 0},
    };
    for (const auto& f : files) {
        const std::string bytes = Slurp(folder + "/" + f.name);
        if (f.size) EXPECT_EQ(bytes.size(), f.size) << f.name;
        EXPECT_FALSE(bytes.empty()) << f.name;
    }
    // These 17 characters, the last one a space, are how an XM module file begins.
    EXPECT_EQ(Slurp(folder + "/module.xm").substr(0, 17), "Extended Module: ");
    EXPECT_EQ(Slurp(folder + "/TickerText.bin").back(), '\0');
    // Picture sizes from the PNG header: the logo, the font sheet scaled 4
    // times, the 42 loader glyphs scaled 4 times.
    const struct {
        const char* name;
        uint32_t width, height;
    } pictures[] = {{"logo.png", 320, 46}, {"intro-font.png", 1728, 28}, {"loader-font.png", 1344, 40}};
    for (const auto& p : pictures) {
        const std::string png = Slurp(folder + "/" + p.name);
        // Eight bytes of signature, then the first chunk's length and type at four bytes each, put
        // the width at 16 and the height at 20. The reads below reach byte 23, so 24 bytes must be
        // there.
        ASSERT_GE(png.size(), 24u) << p.name;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // PNG numbers have their high byte first. Going through uint8_t keeps bytes from 0x80 up
        // from turning negative: 1728 is 00 00 06 C0, so 6 * 256 + 192, and a signed C0 would
        // spoil the sum.
        auto be32 = [&](size_t at) {
            return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                   uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
        };
        EXPECT_EQ(be32(16), p.width) << p.name;
        EXPECT_EQ(be32(20), p.height) << p.name;
    }
}

TEST(Executable, KeepsTheNamedFramesAsPictures) {
    const std::string folder = Folder("png");
    // Frame 9 lies beyond the limit of 4, which is no error: the run ends as usual and that
    // picture is not made. The words after the double dash go to the program itself.
    const Outcome run = Start({"--frames", "4", "--png", folder, "--keep", "1,3,9", "--", "-nos"});
    EXPECT_EQ(run.exitCode, 124) << run.err;
    EXPECT_FALSE(Slurp(folder + "/frame-00001.png").empty());
    EXPECT_TRUE(Slurp(folder + "/frame-00002.png").empty());
    EXPECT_FALSE(Slurp(folder + "/frame-00003.png").empty());
    EXPECT_TRUE(Slurp(folder + "/frame-00009.png").empty()) << "the run stopped at 4";

    // A folder that does not exist yet is made, as the other tools make
    // theirs: the last one only. A path that cannot be one, or whose parent
    // is missing, is refused before the program runs.
    const Outcome made = Start({"--frames", "2", "--png", folder + "/a", "--keep", "2", "--", "-nos"});
    EXPECT_EQ(made.exitCode, 124) << made.err;
    EXPECT_FALSE(Slurp(folder + "/a/frame-00002.png").empty());
    const Outcome nested = Start({"--frames", "2", "--png", folder + "/b/c", "--keep", "2", "--", "-nos"});
    EXPECT_EQ(nested.exitCode, 2);
    // Compares the complete error output, so nothing else may be printed before the run is
    // refused.
    EXPECT_EQ(nested.err, "vexmoor-headless: --png: cannot make the folder " + folder +
                              "/b/c: No such file or directory\n");
    EXPECT_TRUE(Slurp(folder + "/b/c/frame-00002.png").empty()) << "no parent folder made";
    // This path is a picture which the first run wrote, so the folder cannot be made because a
    // file has its name.
    const Outcome file = Start({"--frames", "2", "--png", folder + "/frame-00001.png", "--keep", "2"});
    EXPECT_EQ(file.exitCode, 2);
    EXPECT_EQ(file.err, "vexmoor-headless: --png: cannot make the folder " + folder +
                            "/frame-00001.png: File exists\n");
}

// The player thread refills while the clock waits for it: two runs of the
// whole program give the same sound to the byte.
TEST(Executable, TheSoundIsTheSameOnEveryRun) {
    const std::string folder = Folder("wav");
    std::string first;
    for (const char* name : {"/one.wav", "/two.wav"}) {
        const Outcome run = Start({"--seconds", "4", "--wav", folder + name});
        EXPECT_EQ(run.exitCode, 124) << run.err;
        EXPECT_NE(run.err.find("stopped after 4000 ms of virtual time"), std::string::npos) << run.err;
    }
    const std::string one = Slurp(folder + "/one.wav"), two = Slurp(folder + "/two.wav");
    // 44 bytes of header, then 44100 samples a second at two bytes each.
    ASSERT_EQ(one.size(), 44u + 4 * 88200) << "four seconds of 16-bit mono at 44100 Hz";
    EXPECT_TRUE(one == two);
    size_t sounding = 0;
    // A sample counts if either of its two bytes is not zero. Four seconds have 176400 samples, so
    // the limit asks for more than half of them to sound.
    for (size_t i = 44; i + 1 < one.size(); i += 2) sounding += one[i] != 0 || one[i + 1] != 0;
    EXPECT_GT(sounding, 100000u) << "music, not silence";
}

TEST(Executable, NoSoundDeviceLeavesNothingBehind) {
    // With no device, the program still has to release whatever it had set up by the time the
    // frame limit stops it.
    const Outcome run = Start({"--nosound-device", "--frames", "30", "--counts"});
    EXPECT_EQ(run.exitCode, 124);
    EXPECT_NE(run.err.find("GlobalAlloc 0, events 0, threads 0"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("DirectSound 0, sound buffers 0, notify 0"), std::string::npos) << run.err;
}

}  // namespace
