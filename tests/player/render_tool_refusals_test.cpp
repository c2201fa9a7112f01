// vexmoor-render's refusals and warnings: one clear line naming the file or
// the option and the reason, the documented exit code, and an existing
// output left as it was.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/support/small_modules.h"
#include "tests/player/render_tool_run.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using rendertool::Names;
using rendertool::Render;
using rendertool::ToolRun;

// Sample i is two bytes, low byte first, after the 44-byte WAV header; the cast to int16_t brings
// back the sign, so bytes 00 80 give -32768. Nothing is checked here: the caller keeps 44 + 2 * i
// + 1 inside the file.
int32_t Sample16(const std::vector<uint8_t>& wav, size_t i) {
    return int16_t(uint16_t(wav[44 + 2 * i] | wav[44 + 2 * i + 1] << 8));
}

// Full-scale 16-bit samples of a WAV's data.
size_t FullScale(const std::vector<uint8_t>& wav) {
    size_t count = 0;
    // The bound tests the second byte of the sample, so an odd byte at the end is not read and a
    // file with no data counts 0. A sample that reaches a limit exactly counts too, clipped or
    // not.
    for (size_t i = 0; 44 + 2 * i + 1 < wav.size(); ++i) count += Sample16(wav, i) == 32767 || Sample16(wav, i) == -32768;
    return count;
}

// Samples of a mix at --amp A that clipping moved: the mix is linear in the
// amplification, so output q at --amp 1 becomes A q .. A q + A - 1 at A.
size_t Clipped(const std::vector<uint8_t>& atOne, const std::vector<uint8_t>& atA, int32_t a) {
    size_t count = 0;
    // Stops at the end of the shorter file, so a difference in length is not counted.
    for (size_t i = 0; 44 + 2 * i + 1 < atOne.size() && 44 + 2 * i + 1 < atA.size(); ++i) {
        const int32_t q = Sample16(atOne, i), v = Sample16(atA, i);
        // The output is rounded down, so q at --amp 1 stands for any value from q up to just below
        // q + 1, and A times that spans A values. With A = 50 and q = 700 the range is 35000 to
        // 35049, so a clipped 32767 counts; with A = 3 and q = -5 it is -15 to -13. This holds
        // only if the render at 1 is not clipped itself.
        count += v < a * q || v > a * q + a - 1;
    }
    return count;
}

}  // namespace

TEST(RenderTool, RefusesWithAClearMessage) {
    std::vector<uint8_t> noChannels = xm::EveryCommand().Build();
    // Bytes 68 and 69 are the channel count in the XM header, low byte first.
    noChannels[68] = 0;
    noChannels[69] = 0;
    const std::string dir = support::TempFolder("render-refusals");
    const std::string bad = dir + "/nochannels.xm", wav = dir + "/x.wav";
    ASSERT_TRUE(support::WriteBytes(bad, noChannels));
    // The option cases use the module without channels on purpose: the message must name the
    // option, which shows that the command line is checked before the module is loaded. The same
    // module with good options then gives the channel message.
    const struct {
        std::vector<std::string> args;
        const char* words;
    } cases[] = {
        {{bad, "-o", wav, "--rate", "0"}, "--rate"},
        {{bad, "-o", wav, "--seconds", "-2"}, "--seconds"},
        {{bad, "-o", wav, "--loud"}, "unknown option --loud"},
        {{dir + "/missing.xm", "-o", wav}, "cannot read"},
        {{"/dev/null", "-o", wav}, "not an XM module"},
        {{bad, "-o", wav}, "no channels or more than 32"},
        {{bad}, "no output file"},
    };
    for (const auto& c : cases) {
        ToolRun run = Render(c.args);
        // Only failure as such is checked here; the tests below pin the exact codes, 2 for the
        // command line and 1 for files.
        EXPECT_NE(run.code, 0) << c.words;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << c.words << ": " << run.err;
    }
}

// A bad command line: exit 2, one line naming the option, nothing written.
TEST(RenderTool, RefusesBadOptionValuesBeforeAnyWork) {
    const std::string dir = support::TempFolder("render-options");
    const std::string in = dir + "/song.xm", wav = dir + "/out.wav";
    ASSERT_TRUE(support::WriteBytes(in, rendertool::Song({16}, {0}).Build()));
    // Limits are tried just outside the range, such as 99 and 200001 for --rate, and the list of
    // good values further down takes 100 and 200000. For the file size, 200000 frames x 4 bytes is
    // 800000 bytes a second, so 5369 s needs 4295200000 bytes, more than the 4294967296 of 4 GiB.
    // Likewise 10000 passes of 0.96 s make 9600 s, well past 5368.
    const struct {
        std::vector<std::string> args;
        std::string named;  // what the line must name
    } cases[] = {
        {{"--rate", "abc"}, "--rate"},       {{"--rate", "99"}, "--rate"},
        {{"--rate", "200001"}, "--rate"},    {{"--rate", ""}, "--rate"},
        {{"--rate", "-44100"}, "--rate"},    {{"--rate", "44100.5"}, "--rate"},
        {{"--rate", "99999999999999999999999"}, "--rate"},
        {{"--loops", "0"}, "--loops"},       {{"--loops", "10001"}, "--loops"},
        {{"--loops", "two"}, "--loops"},     {{"--loops", "+2"}, "--loops"},
        {{"--amp", "1001"}, "--amp"},        {{"--amp", "1.5"}, "--amp"},
        {{"--amp", "7x"}, "--amp"},
        {{"--threads", "0"}, "--threads"},   {{"--threads", "65"}, "--threads"},
        {{"--threads", "all"}, "--threads"},
        {{"--seconds", "-1"}, "--seconds"},  {{"--seconds", "nan"}, "--seconds"},
        {{"--seconds", "inf"}, "--seconds"}, {{"--seconds", "86401"}, "--seconds"},
        {{"--seconds", "1e999"}, "--seconds"}, {{"--seconds", "0x10"}, "--seconds"},
        {{"--seconds", " 1"}, "--seconds"},  {{"--seconds", "\t1"}, "--seconds"},
        {{"--seconds", "1s"}, "--seconds"},  {{"--seconds", ""}, "--seconds"},
        {{"--seconds", "86400.1"}, "--seconds"},
        // More than one WAV file's 4 GiB of data: 5368 s at most here.
        {{"--seconds", "5369", "--rate", "200000", "--stereo"}, "--seconds is too long"},
        {{"--trace", ""}, "--trace"},
        {{"--rate"}, "--rate"},              {{"--loops"}, "--loops"},
        {{"-x"}, "-x"},                      {{"--stereo=1"}, "--stereo=1"},
        {{"--info"}, "--info"},              {{in}, "one module"},
        // --name=value is read as --name value, with the same checks.
        {{"--rate=0"}, "--rate must be"},    {{"--loops="}, "--loops must be"},
        {{"--seconds=nan"}, "--seconds"},    {{"--trace="}, "--trace needs a file name"},
        {{"--quiet=yes"}, "unknown option --quiet=yes"},
        // An option of one value, given twice, is refused instead of the last winning.
        {{"-o", wav}, "-o is given twice"},  {{"--rate", "8000", "--rate=9000"}, "--rate is given twice"},
        {{"--trace", dir + "/a", "--trace", dir + "/b"}, "--trace is given twice"},
        // Passes that add up to more than one WAV file: refused before any
        // sound is mixed, as --seconds is (the pass is 0.96 s here).
        {{"--loops", "10000", "--rate", "200000", "--stereo"},
         "--loops 10000 is too long for one WAV file at this rate and format: the passes run past 5368 s, "
         "the most one file holds"},
        // Two outputs into one file, or an output over the module being read.
        {{"--trace", wav}, "-o and --trace name the same file"},
        {{"--trace", in}, "--trace " + in + " is the module itself"},
    };
    for (const auto& c : cases) {
        // This much is a complete, valid command, so a refusal can only come from what the case
        // adds. The additions go last, which leaves a bare --rate without a value and turns a
        // second module or a second -o into a repeat.
        std::vector<std::string> args{in, "-o", wav};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The brackets make an empty value, a leading blank or a tab visible in the failure
        // message.
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        ToolRun run = Render(args);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        // This must come before the one-line check: on an empty string find gives npos, and size()
        // - 1 wraps round to the same value, so silence would pass as one line.
        ASSERT_FALSE(run.err.empty());
        // The first newline must also be the last character, which rules out a second line and a
        // missing line end.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(run.err.rfind("vexmoor-render: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(Names(dir), std::vector<std::string>{"song.xm"}) << "nothing written";
    }
    // The module as the output, by its name or through a link.
    ASSERT_EQ(symlink(in.c_str(), (dir + "/link.xm").c_str()), 0);
    // The link has another name but leads to the same file, so comparing the names alone would
    // miss it. The message repeats the path as it was given, not where it leads.
    for (const std::string& out : {in, dir + "/link.xm"}) {
        ToolRun run = Render({in, "-o", out});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, "vexmoor-render: -o " + out + " is the module itself\n");
    }
    ASSERT_EQ(unlink((dir + "/link.xm").c_str()), 0);
    // What is in range is taken.
    for (const std::vector<std::string> good : {std::vector<std::string>{"--rate", "100"}, {"--rate", "200000"},
                                               {"--loops", "1"}, {"--amp", "0"}, {"--amp", "1000"},
                                               {"--threads", "1"}, {"--threads", "64"},
                                               {"--seconds", "0.25"}, {"--seconds", ".5"},
                                               {"--rate=48000", "--amp=3"}, {"--loops=2", "--seconds=1"},
                                               {"--stereo", "--stereo"}, {"--loops", "5000"}}) {
        // Quiet, because a high --amp may clip and warn, and only the exit code matters here.
        // Giving --stereo twice is accepted, unlike an option that takes a value.
        std::vector<std::string> args{in, "-o", wav, "-q"};
        args.insert(args.end(), good.begin(), good.end());
        ToolRun run = Render(args);
        // The message reads good[1], so an entry in the list needs at least two strings.
        EXPECT_EQ(run.code, 0) << good[0] << " " << good[1] << ": " << run.err;
    }
    // --name=value means what --name value means, to the byte.
    ASSERT_EQ(Render({in, "-o", wav, "--rate", "8000", "--loops", "2", "--trace", dir + "/t1"}).code, 0);
    // Kept in memory because the later render writes to the same out.wav.
    const std::vector<uint8_t> spaced = support::ReadBytes(wav);
    ASSERT_EQ(Render({in, "-o=" + wav, "--rate=8000", "--loops=2", "--trace=" + dir + "/t2"}).code, 2)
        << "-o is a short option: -o=FILE is not -o FILE";
    ASSERT_EQ(Render({in, "-o", wav, "--rate=8000", "--loops=2", "--trace=" + dir + "/t2"}).code, 0);
    EXPECT_EQ(support::ReadBytes(wav), spaced);
    EXPECT_EQ(support::ReadFile(dir + "/t1"), support::ReadFile(dir + "/t2"));
}

TEST(RenderTool, HelpListsEveryOption) {
    ToolRun run = Render({"--help"});
    ASSERT_EQ(run.code, 0);
    // The strings include the placeholder of the value, so a changed usage line fails here as well
    // as a dropped option. Only standard output is searched.
    for (const char* option : {"-o FILE", "--loops N", "--seconds S", "--rate HZ", "--stereo", "--8bit",
                               "--amp N", "--trace FILE", "--info", "-q, --quiet", "--version", "-h, --help"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

// A failure is one line naming the file and the reason, exit 1, and an
// existing output stays as it was, with no temporary file left beside it.
TEST(RenderTool, FailuresLeaveTheOutputAsItWas) {
    const std::string dir = support::TempFolder("render-failures");
    const std::string good = dir + "/good.xm", broken = dir + "/broken.xm", wav = dir + "/out.wav";
    // A plain file used as a folder makes a path that cannot be created even by root, whom a
    // read-only folder would not stop.
    const std::string plainFile = dir + "/plain";
    ASSERT_TRUE(support::WriteBytes(good, rendertool::Song({16}, {0}).Build()));
    std::vector<uint8_t> noChannels = rendertool::Song({16}, {0}).Build();
    // Clearing the low byte is enough: a playable module has at most 32 channels, so the high byte
    // is already 0.
    noChannels[68] = 0;
    ASSERT_TRUE(support::WriteBytes(broken, noChannels));
    ASSERT_TRUE(support::WriteFile(plainFile, "not a folder"));
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{dir + "/missing.xm", "-o", wav}, "cannot read " + dir + "/missing.xm: No such file or directory"},
        {{dir, "-o", wav}, "cannot read " + dir + ": Is a directory"},
        {{broken, "-o", wav}, "cannot load " + broken + ": the module has no channels or more than 32"},
        {{good, "-o", "/dev/full"}, "cannot write /dev/full: No space left on device"},
        {{good, "-o", plainFile + "/out.wav"}, "cannot write " + plainFile + "/out.wav: Not a directory"},
        {{good, "-o", dir}, "cannot write " + dir + ": Is a directory"},
        {{good, "-o", wav, "--trace", plainFile + "/t"}, "cannot write " + plainFile + "/t: Not a directory"},
        {{good, "-o", wav, "--trace", "/dev/full"}, "cannot write /dev/full: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Written again for each case, so that one case that spoils the file does not make the
        // next ones fail too.
        ASSERT_TRUE(support::WriteFile(wav, "the old output"));
        ToolRun run = Render(c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err.rfind("vexmoor-render: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        // This matters most for the --trace cases, where the WAV itself could have been written: a
        // trace that fails must hold back the new WAV as well.
        EXPECT_EQ(support::ReadFile(wav), "the old output");
        // The whole folder is compared, so a temporary under any name shows up as an extra entry.
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"broken.xm", "good.xm", "out.wav", "plain"}));
    }
}

TEST(RenderTool, WritesToADevice) {
    const std::string dir = support::TempFolder("render-device");
    const std::string in = dir + "/song.xm";
    ASSERT_TRUE(support::WriteBytes(in, rendertool::Song({16}, {0}).Build()));
    // A device has to be written in place: renaming a finished temporary over it would put a plain
    // file where the device was.
    ToolRun run = Render({in, "-o", "/dev/null"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
}

// Warnings name what the player leaves out, with counts; -q silences them.
TEST(RenderTool, WarnsOfCommandsNotPlayedAndOfACutShortFile) {
    xm::Module m = rendertool::Song({16}, {0});
    // Effect E carries its subcommand in the high digit of the parameter, so 0E with C3 is counted
    // as EC. Three of these cells and one jump also cover both the plural and the singular of the
    // warning.
    for (uint32_t row : {2, 5, 9}) m.Set(0, row, 1, {0, 0, 0, 0x0E, 0xC3});  // note cut
    m.Set(0, 12, 0, {0, 0, 0, 0x0B, 0x00});                                 // position jump
    const std::string dir = support::TempFolder("render-warnings");
    const std::string in = dir + "/song.xm", cut = dir + "/cut.xm", wav = dir + "/out.wav";
    std::vector<uint8_t> image = m.Build();
    ASSERT_TRUE(support::WriteBytes(in, image));
    // Sample data comes last in the file, so losing 10 bytes leaves the header, patterns and
    // instrument whole, and the module still loads.
    image.resize(image.size() - 10);  // into the sample data
    ASSERT_TRUE(support::WriteBytes(cut, image));

    ToolRun run = Render({in, "-o", wav});
    ASSERT_EQ(run.code, 0) << run.err;
    // Compared whole, so any further warning or progress text on standard error fails the test.
    EXPECT_EQ(run.err, "vexmoor-render: warning: commands the player does not play: EC note cut (3 cells), "
                       "B position jump (1 cell)\n");
    run = Render({in, "-o", wav, "-q"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");

    run = Render({cut, "-o", wav});
    ASSERT_EQ(run.code, 0) << run.err;
    // Searched for instead of compared whole, because the cut module still has the commands that
    // bring the other warning.
    EXPECT_NE(run.err.find("vexmoor-render: warning: " + cut +
                           " is cut short: 1 sample run past the end of the file (played as silence)\n"),
              std::string::npos)
        << run.err;
    // With --info the same finding is part of the report on standard output, and no output file is
    // needed.
    run = Render({"--info", cut});
    EXPECT_NE(run.out.find("cut short    1 sample (past the end of the file)\n"), std::string::npos) << run.out;
    run = Render({cut, "-o", wav, "--quiet"});
    EXPECT_EQ(run.err, "");
}

// Clipping is counted, and the --amp the warning suggests renders clean.
TEST(RenderTool, SuggestsAnAmplificationThatDoesNotClip) {
    xm::Module loud = rendertool::Song({16}, {0});
    loud.channels = 8;
    std::vector<int32_t> square;
    // The two values are the limits of an 8-bit sample, the loudest wave it can hold.
    for (int i = 0; i < 64; ++i) square.push_back(i < 32 ? 127 : -128);
    loud.instruments = {xm::SimpleInstrument(square)};
    // All eight channels start the same note on the same row, so their waves line up and add
    // instead of cancelling.
    for (uint32_t ch = 0; ch < 8; ++ch) loud.Set(0, 0, ch, {49, 1, 0, 0, 0});
    const std::string dir = support::TempFolder("render-clipping");
    const std::string in = dir + "/loud.xm", wav = dir + "/loud.wav";
    ASSERT_TRUE(support::WriteBytes(in, loud.Build()));
    for (bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        std::vector<std::string> args{in, "-o", wav, "--amp", "50"};
        if (stereo) args.push_back("--stereo");
        ToolRun run = Render(args);
        ASSERT_EQ(run.code, 0) << run.err;
        // The count is taken from the file itself and must equal the one in the warning. If
        // nothing clipped, there would be no suggestion to test, so the test stops there.
        const size_t clipped = FullScale(support::ReadBytes(wav));
        ASSERT_GT(clipped, 0u);
        const std::string head = "vexmoor-render: warning: " + std::to_string(clipped) + " output samples clipped; --amp ";
        ASSERT_EQ(run.err.rfind(head, 0), 0u) << run.err;
        // The head ends just before the number, so this takes the characters up to the next blank:
        // a line ending in "--amp 12 avoids it" would give "12".
        const std::string amp = run.err.substr(head.size(), run.err.find(' ', head.size()) - head.size());
        EXPECT_EQ(run.err, head + amp + " avoids it\n");
        // Index 4 is the value after --amp. It stays there in the stereo round because --stereo is
        // added at the end.
        args[4] = "1";
        ASSERT_EQ(Render(args).code, 0);
        // The quietest render serves as the reference for what the louder ones should hold.
        const std::vector<uint8_t> atOne = support::ReadBytes(wav);
        args[4] = amp;
        run = Render(args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "") << "--amp " << amp;
        // A missing warning is not enough: the samples are compared with the reference as well.
        // FullScale would not do here, since a sample may reach the limit without being clipped.
        EXPECT_EQ(Clipped(atOne, support::ReadBytes(wav), std::stoi(amp)), 0u) << "--amp " << amp;
        // One step more must clip, both by the warning and by the samples; otherwise a needlessly
        // low suggestion would pass.
        const int32_t more = std::stoi(amp) + 1;
        args[4] = std::to_string(more);
        run = Render(args);
        EXPECT_NE(run.err.find("clipped"), std::string::npos) << "--amp " << more << " is the largest that fits";
        EXPECT_GT(Clipped(atOne, support::ReadBytes(wav), more), 0u) << "--amp " << more;
        EXPECT_EQ(Render({in, "-o", wav, "--amp", "50", "-q"}).err, "");
    }
}
