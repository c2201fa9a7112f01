// The tools' command lines as their users meet them: a bad option or value
// is one line on standard error naming it, exit 2, and nothing written;
// --help lists every option.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "packaging/version.h"

namespace {

struct Tool {
    const char* name;  // as it names itself in its messages
    const char* path;
};
const Tool Headless{"vexmoor-headless", VEXMOOR_HEADLESS_TOOL};
const Tool Compose{"vexmoor-compose", VEXMOOR_COMPOSE};
const Tool Levels{"vexmoor-levels", VEXMOOR_LEVELS};
const Tool ArtConvert{"vexmoor-art-convert", VEXMOOR_ART_CONVERT};
const Tool ArtDraw{"vexmoor-art-draw", VEXMOOR_ART_DRAW};
const Tool Pack{"vexmoor-pack", VEXMOOR_PACK};
const Tool BenchModules{"vexmoor-bench-modules", VEXMOOR_BENCH_MODULES};
const Tool Measure{"vexmoor-measure", VEXMOOR_MEASURE};
const Tool FuzzCorpus{"vexmoor-fuzz-corpus", VEXMOOR_FUZZ_CORPUS};
const Tool Render{"vexmoor-render", VEXMOOR_RENDER_TOOL};

// Counts what a folder holds, leaving out "." and ".."; a folder that cannot be opened counts as
// 0.
size_t Entries(const std::string& dir) {
    size_t count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) count += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
        closedir(d);
    }
    return count;
}

// "@" in an argument stands for the test's empty output folder.
support::ChildResult RunTool(const Tool& tool, const std::vector<std::string>& args, const std::string& dir) {
    std::vector<std::string> argv{tool.path};
    for (std::string a : args) {
        // Only the first "@" of an argument is replaced, wherever it stands: with the folder /t/x,
        // "--xm=@/b.xm" becomes "--xm=/t/x/b.xm" and a lone "@" becomes "/t/x".
        if (size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir);
        argv.push_back(a);
    }
    return support::RunChild(argv, 60);
}

}  // namespace

TEST(ToolCommandLine, RefusesBadArgumentsInOneLineBeforeAnyWork) {
    const std::string wav = support::TempFolder("tools-input") + "/quiet.wav";
    // A valid WAV of 100 silent mono frames, so that vexmoor-levels would work.
    std::string header("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xAC\x00\x00\x88\x58\x01\x00"
                       "\x02\x00\x10\x00" "data\xC8\x00\x00\x00",
                       44);
    ASSERT_TRUE(support::WriteFile(wav, header + std::string(200, '\0')));
    const std::string score = VEXMOOR_SCORE_DIR;
    const struct {
        const Tool& tool;
        std::vector<std::string> args;
        const char* named;  // what the line must name
    } cases[] = {
        {Headless, {"--frames", "x", "--wav", "@/a.wav"}, "--frames"},
        {Headless, {"--frames", "0", "--wav", "@/a.wav"}, "--frames"},
        {Headless, {"--seconds", "-1", "--wav", "@/a.wav"}, "--seconds"},
        {Headless, {"--refresh", "100001", "--wav", "@/a.wav"}, "--refresh"},
        {Headless, {"--wav", "@/a.wav", "--watchdog"}, "--watchdog"},
        {Headless, {"--wav", ""}, "--wav"},
        {Headless, {"--wav", "@/a.wav", "--bogus"}, "--bogus"},
        {Compose, {score, "--xm", "@/m.xm", "--loud"}, "--loud"},
        {Compose, {score, "--xm"}, "--xm"},
        {Compose, {score, "--cpp", ""}, "--cpp"},
        {Compose, {score, score, "--xm", "@/m.xm"}, "one score folder"},
        {Compose, {"--xm", "@/m.xm"}, "no score folder"},
        {Compose, {}, "no score folder"},
        {Levels, {wav, "--from", "x"}, "--from"},
        {Levels, {wav, "--from", "-1"}, "--from"},
        {Levels, {wav, "--seconds", "1e9"}, "--seconds"},
        {Levels, {wav, "--seconds", "nan"}, "--seconds"},
        {Levels, {wav, "--seconds"}, "--seconds"},
        {Levels, {wav, "--chek"}, "--chek"},
        {Levels, {wav, wav}, "one WAV file"},
        {Levels, {}, "no WAV file"},
        {ArtConvert, {"--force", "a", "@"}, "--force"},
        {ArtConvert, {"a"}, "no OUT_DIR"},
        {ArtConvert, {"a", "@", "c"}, "c"},
        {ArtConvert, {}, "no folders"},
        {ArtDraw, {"@", "-v"}, "-v"},
        {ArtDraw, {"@", "@"}, "one folder"},
        {ArtDraw, {}, "no folder"},
        {Pack, {"@", "--verbose"}, "--verbose"},
        {Pack, {"@", "@"}, "one folder"},
        {Pack, {""}, "empty"},
        {Pack, {}, "no folder"},
        {BenchModules, {"--channels", "8", "@"}, "--channels"},
        {BenchModules, {"@", "@"}, "one folder"},
        {BenchModules, {}, "no folder"},
        {Measure, {}, "no command"},
        {Measure, {"--repeat", "3", "true"}, "--repeat"},
        {FuzzCorpus, {"@", "@"}, "one folder"},
        {FuzzCorpus, {}, "no folder"},
        // --name=value as --name value, and a single-value option once only.
        {Headless, {"--frames=x", "--wav", "@/a.wav"}, "--frames: \"x\""},
        {Headless, {"--wav", "@/a.wav", "--wav=@/b.wav"}, "--wav: given twice"},
        {Headless, {"--verbose=1", "--wav", "@/a.wav"}, "--verbose takes no value"},
        {Compose, {score, "--xm=@/m.xm", "--xm", "@/n.xm"}, "--xm is given twice"},
        {Compose, {score, "--xm="}, "--xm needs a file name"},
        {Compose, {score, "--info=yes", "--xm", "@/m.xm"}, "unknown option --info=yes"},
        {Levels, {wav, "--from=x"}, "--from must be a number of seconds"},
        {Levels, {wav, "--seconds", "1", "--seconds=2"}, "--seconds is given twice"},
        {Levels, {wav, "--check=1"}, "unknown option --check=1"},
    };
    for (const auto& c : cases) {
        std::string shown = c.tool.name;
        for (const std::string& a : c.args) shown += " [" + a + "]";
        SCOPED_TRACE(shown);
        const std::string dir = support::TempFolder("tools-out");
        const support::ChildResult r = RunTool(c.tool, c.args, dir);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.err.rfind(std::string(c.tool.name) + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
}

// A failure of the work itself names the file and the reason.
TEST(ToolCommandLine, FailuresNameTheFileAndTheReason) {
    // An ordinary file used where a folder is needed: any path below it fails with "Not a
    // directory", even for a user whom permissions would not stop.
    const std::string plain = support::TempFolder("tools-plain") + "/plain";
    ASSERT_TRUE(support::WriteFile(plain, "not a folder"));
    const std::string score = VEXMOOR_SCORE_DIR;
    const struct {
        const Tool& tool;
        std::vector<std::string> args;
        // Compared as a prefix after the tool's name, so a row may stop early, as the one for
        // vexmoor_art_convert does after the folder.
        std::string line;
    } cases[] = {
        {Compose, {score, "--xm", plain + "/m.xm"}, "cannot write " + plain + "/m.xm: Not a directory"},
        {Levels, {"/nonexistent.wav"}, "cannot read /nonexistent.wav: No such file or directory"},
        {Levels, {"/tmp"}, "cannot read /tmp: Is a directory"},
        {ArtConvert, {"/nonexistent", "@"}, "cannot read /nonexistent/"},  // then the first file it needs
        {ArtDraw, {plain}, "cannot write " + plain + "/palette.txt: Not a directory"},
        {Pack, {plain}, "cannot write " + plain + "/packed_streams.h: Not a directory"},
        {BenchModules, {plain}, "cannot write " + plain + "/bench-8ch.xm: Not a directory"},
        {Measure, {"/nonexistent/command"}, "cannot run /nonexistent/command: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string dir = support::TempFolder("tools-out");
        const support::ChildResult r = RunTool(c.tool, c.args, dir);
        // Compares pointers, not text. That works because c.tool refers to the Levels object
        // itself. An unreadable input is exit 2 for vexmoor-levels, while the other tools here
        // answer a failure with 1.
        EXPECT_EQ(r.exitCode, c.tool.name == Levels.name ? 2 : 1);
        EXPECT_EQ(r.err.rfind(std::string(c.tool.name) + ": " + c.line, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

// --name=value does what --name value does.
TEST(ToolCommandLine, ValuesMayFollowAnEqualsSign) {
    const std::string score = VEXMOOR_SCORE_DIR;
    const std::string dir = support::TempFolder("tools-equals");
    // Both forms run on the same score and differ only in the output name, so the two files can be
    // compared afterwards.
    support::ChildResult spaced = RunTool(Compose, {score, "--xm", "@/a.xm"}, dir);
    support::ChildResult joined = RunTool(Compose, {score, "--xm=@/b.xm"}, dir);
    // The exit codes are asserted first because ReadFile returns an empty string for a missing
    // file, and two missing files would compare as equal.
    ASSERT_EQ(spaced.exitCode, 0) << spaced.err;
    ASSERT_EQ(joined.exitCode, 0) << joined.err;
    // Comparing inside EXPECT_TRUE keeps a failure from printing the binary contents of both
    // files.
    EXPECT_TRUE(support::ReadFile(dir + "/a.xm") == support::ReadFile(dir + "/b.xm"));
    spaced = RunTool(Headless, {"--frames", "3", "--raw", "@/a.raw", "--", "-nos"}, dir);
    joined = RunTool(Headless, {"--frames=3", "--raw=@/b.raw", "--", "-nos"}, dir);
    // These runs are expected to end with 124 rather than 0, whichever way the options are
    // written.
    EXPECT_EQ(spaced.exitCode, 124) << spaced.err;
    EXPECT_EQ(joined.exitCode, 124) << joined.err;
    // With no exit code of 0 to rely on, this rules out that both files are missing or empty and
    // match for that reason.
    EXPECT_FALSE(support::ReadFile(dir + "/a.raw").empty());
    EXPECT_TRUE(support::ReadFile(dir + "/a.raw") == support::ReadFile(dir + "/b.raw"));
}

// Every write of vexmoor-headless that fails, at the start or in the middle
// of the run, is one line with the option, the file and the reason, and
// exit 1 (2 when refused before the program runs); nothing is emptied
// before every output has been checked.
TEST(ToolCommandLine, HeadlessReportsEveryWriteError) {
    const std::string dir = support::TempFolder("headless-writes");
    const std::string h = std::string("'") + Headless.path + "'";
    ASSERT_TRUE(support::WriteFile(dir + "/old.raw", "old"));
    ASSERT_EQ(mkdir((dir + "/png").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/png/frame-00002.png").c_str(), 0755), 0);  // where a picture should go
    const struct {
        const char* name;
        std::string command;  // a shell command line
        int code;
        std::string line;     // the whole of standard error
    } cases[] = {
        {"--wav on a full device", h + " --frames 120 --wav /dev/full", 1,
         "--wav: cannot write /dev/full: No space left on device"},
        {"--raw on a full device", h + " --frames 120 --raw /dev/full", 1,
         "--raw: cannot write /dev/full: No space left on device"},
        {"--rgb on a full device", h + " --frames 120 --rgb /dev/full", 1,
         "--rgb: cannot write /dev/full: No space left on device"},
        {"--trace on a full device", h + " --frames 120 --trace /dev/full", 1,
         "--trace: cannot write /dev/full: No space left on device"},
        {"a picture that cannot be written", h + " --frames 5 --png '" + dir + "/png' --keep 1,2", 1,
         "--png: cannot write " + dir + "/png/frame-00002.png: Is a directory"},
        {"the file-size limit", "ulimit -f 200; exec " + h + " --seconds 10 --wav '" + dir + "/big.wav'", 1,
         "--wav: cannot write " + dir + "/big.wav: File too large"},
        {"a pipe closed by its reader",
         "{ " + h + " --seconds 30 --raw - 2>'" + dir + "/err'; echo $? >'" + dir + "/code'; } | head -c 100 "
         ">/dev/null; cat '" + dir + "/err' >&2; exit $(cat '" + dir + "/code')",
         1, "--raw: cannot write standard output: Broken pipe"},
        {"a folder that cannot be written", h + " --frames 3 --raw '" + dir + "/old.raw' --rgb /nonexistent/y", 2,
         "--rgb: cannot write /nonexistent/y: No such file or directory"},
        {"--wav into a file as a folder", h + " --frames 3 --raw '" + dir + "/old.raw' --wav '" + dir +
             "/old.raw/x.wav'", 2, "--wav: cannot write " + dir + "/old.raw/x.wav: Not a directory"},
        {"--trace as a folder", h + " --frames 3 --raw '" + dir + "/old.raw' --trace '" + dir + "'", 2,
         "--trace: cannot write " + dir + ": Is a directory"},
        {"--png with no parent", h + " --frames 3 --raw '" + dir + "/old.raw' --png '" + dir + "/a/b' --keep 1",
         2, "--png: cannot make the folder " + dir + "/a/b: No such file or directory"},
        {"--wav and --trace one new file", h + " --frames 3 --wav '" + dir + "/hx' --trace '" + dir + "/./hx'", 2,
         "--wav and --trace name the same file: " + dir + "/hx"},
        {"--wav and --raw both standard output", h + " --frames 3 --wav - --raw - > '" + dir + "/out'", 2,
         "--raw and --wav name the same file: standard output"},
        {"--raw and --rgb one file by a link", "ln -sf old.raw '" + dir + "/link' && " + h + " --frames 3 --raw '" +
             dir + "/old.raw' --rgb '" + dir + "/link'", 2, "--raw and --rgb name the same file: " + dir + "/old.raw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const support::ChildResult r = support::RunChild({"/bin/sh", "-c", c.command}, 120);
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_EQ(r.err, "vexmoor-headless: " + c.line + "\n");
        EXPECT_EQ(support::ReadFile(dir + "/old.raw"), "old") << "checked before anything was opened";
    }
    EXPECT_EQ(Entries(dir + "/png"), 2u) << "frame 1, and the folder in the way of frame 2";
}

// vexmoor-headless writes its outputs as the render tool does: new files
// put in place at the end, so that any signal that ends the run (even
// KILL) leaves the old files and nothing beside them; a WAV written in
// place (a file with two names) that the run cuts short has the sizes of
// what it holds.
TEST(ToolCommandLine, HeadlessOutputsAreReplacedWhole) {
    const std::string dir = support::TempFolder("headless-whole");
    const std::string h = std::string("'") + Headless.path + "'";
    for (const char* signal : {"INT", "TERM", "HUP", "QUIT", "USR1", "ALRM", "KILL"}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(support::WriteFile(dir + "/out.wav", "old wav"));
        ASSERT_TRUE(support::WriteFile(dir + "/out.trace", "old trace"));
        // The runner replaces the shell; a watcher sends the signal once
        // it has a file open that has no name yet, and gives up after ten
        // seconds. An hour of virtual time would take a while.
        const support::ChildResult r = support::RunChild(
            {"/bin/sh", "-c", "cd '" + dir + "' || exit 9; ulimit -c 0; ( n=0; while ! ls -l /proc/$$/fd 2>/dev/null | "
             "grep -q '(deleted)' && [ $n -lt 1000 ]; do n=$((n + 1)); sleep 0.01; done; sleep 0.1; kill -" + signal +
             " $$ ) & exec " + h + " --seconds 3600 --wav out.wav --trace out.trace -- -nos"}, 120);
        EXPECT_EQ(r.exitCode, -1) << "ended by the signal: " << r.err;
        EXPECT_EQ(support::ReadFile(dir + "/out.wav"), "old wav");
        EXPECT_EQ(support::ReadFile(dir + "/out.trace"), "old trace");
        EXPECT_EQ(Entries(dir), 2u) << "nothing beside them";
    }
    unlink((dir + "/out.wav").c_str());
    unlink((dir + "/out.trace").c_str());
    // Two names: written in place, the header's sizes those of the sound
    // written before the file-size limit.
    ASSERT_TRUE(support::WriteFile(dir + "/one.wav", "old"));
    ASSERT_EQ(link((dir + "/one.wav").c_str(), (dir + "/two.wav").c_str()), 0);
    const support::ChildResult r =
        support::RunChild({"/bin/sh", "-c", "ulimit -f 200; exec " + h + " --seconds 10 --wav '" + dir + "/two.wav'"}, 120);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vexmoor-headless: --wav: cannot write " + dir + "/two.wav: File too large\n");
    const std::string wav = support::ReadFile(dir + "/one.wav");
    ASSERT_GT(wav.size(), 44u);
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(wav[at])) | uint32_t(uint8_t(wav[at + 1])) << 8 | uint32_t(uint8_t(wav[at + 2])) << 16 |
               uint32_t(uint8_t(wav[at + 3])) << 24;
    };
    EXPECT_EQ(le32(40), wav.size() - 44) << "the data size is what the file holds";
    EXPECT_EQ(le32(4), wav.size() - 8);
    // A signal: the WAV written in place has the sizes of the sound it
    // holds (to within the block being written when the signal came).
    ASSERT_TRUE(support::WriteFile(dir + "/one.wav", "old"));
    const support::ChildResult stopped = support::RunChild(
        {"/bin/sh", "-c", "cd '" + dir + "' || exit 9; ( n=0; while [ \"$(wc -c < one.wav)\" -lt 100000 ] && "
         "[ $n -lt 1000 ]; do n=$((n + 1)); sleep 0.01; done; kill -TERM $$ ) & exec " + h +
         " --seconds 3600 --wav two.wav"}, 120);
    EXPECT_EQ(stopped.exitCode, -1) << stopped.err;
    const std::string cut = support::ReadFile(dir + "/one.wav");
    ASSERT_GT(cut.size(), 100000u);
    const uint32_t data = uint32_t(uint8_t(cut[40])) | uint32_t(uint8_t(cut[41])) << 8 |
                          uint32_t(uint8_t(cut[42])) << 16 | uint32_t(uint8_t(cut[43])) << 24;
    EXPECT_LE(data, cut.size() - 44);
    EXPECT_GE(data + 65536, cut.size() - 44) << "the data size is what the file holds, not 0";
    // A device takes any number of outputs: /dev/null twice is no loss.
    const support::ChildResult discard = RunTool(Headless, {"--frames", "3", "--raw", "/dev/null", "--rgb", "/dev/null"}, dir);
    EXPECT_EQ(discard.exitCode, 124) << discard.err;
}

TEST(ToolCommandLine, HelpListsEveryOption) {
    const struct {
        const Tool& tool;
        std::vector<const char*> options;
    } cases[] = {
        {Compose, {"SCORE_DIR", "--xm FILE", "--cpp FILE", "--info", "-h, --help", "Exit status"}},
        {Levels, {"MIX.wav", "--from S", "--seconds S", "--check", "-h, --help", "Exit status"}},
        {ArtConvert, {"ART_DIR OUT_DIR", "-h, --help", "Exit status"}},
        {ArtDraw, {"OUT_DIR", "-h, --help", "Exit status"}},
        {Pack, {"DIR", "-h, --help", "Exit status"}},
        {BenchModules, {"OUT_DIR", "-h, --help", "Exit status"}},
        {Measure, {"COMMAND [ARG...]", "-h, --help", "Exit status"}},
        {FuzzCorpus, {"DIR", "-h, --help", "Exit status"}},
        {Headless, {"-- ARG...", "-h, --help", "Exit code"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool.name);
        for (const char* help : {"--help", "-h"}) {
            const support::ChildResult r = RunTool(c.tool, {help}, "");
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind(std::string("usage: ") + c.tool.name, 0), 0u) << r.out;
            for (const char* option : c.options) EXPECT_NE(r.out.find(option), std::string::npos) << option;
            EXPECT_NE(r.out.find("\n  --version "), std::string::npos) << "--version is listed";
        }
    }
}

// Every tool prints its name and the build's version.
TEST(ToolCommandLine, EveryToolAnswersVersion) {
    for (const Tool* tool : {&Headless, &Render, &Compose, &Levels, &ArtConvert, &ArtDraw, &Pack, &BenchModules,
                             &Measure, &FuzzCorpus}) {
        SCOPED_TRACE(tool->name);
        const support::ChildResult r = support::RunChild({tool->path, "--version"}, 60);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, std::string(tool->name) + " " VEXMOOR_VERSION "\n");
    }
}
