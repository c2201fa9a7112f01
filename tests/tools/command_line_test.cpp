// The tools' command lines as their users meet them: a bad option or value
// is one line on standard error naming it, exit 2, and nothing written;
// --help lists every option.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

struct Tool {
    const char* name;  // as it names itself in its messages
    const char* path;
};
const Tool Headless{"vexmoor-headless", VEXMOOR_HEADLESS_TOOL};
const Tool Compose{"vexmoor-compose", VEXMOOR_COMPOSE};
const Tool Levels{"vexmoor-levels", VEXMOOR_LEVELS};
const Tool ArtConvert{"vexmoor_art_convert", VEXMOOR_ART_CONVERT};
const Tool ArtDraw{"vexmoor_art_draw", VEXMOOR_ART_DRAW};
const Tool Pack{"vexmoor_pack", VEXMOOR_PACK};
const Tool BenchModules{"vexmoor-bench-modules", VEXMOOR_BENCH_MODULES};
const Tool Measure{"vexmoor-measure", VEXMOOR_MEASURE};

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
        EXPECT_EQ(Entries(dir), 0u) << "nothing written";
    }
}

// A failure of the work itself names the file and the reason.
TEST(ToolCommandLine, FailuresNameTheFileAndTheReason) {
    const std::string plain = support::TempFolder("tools-plain") + "/plain";
    ASSERT_TRUE(support::WriteFile(plain, "not a folder"));
    const std::string score = VEXMOOR_SCORE_DIR;
    const struct {
        const Tool& tool;
        std::vector<std::string> args;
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
        EXPECT_EQ(r.exitCode, c.tool.name == Levels.name ? 2 : 1);
        EXPECT_EQ(r.err.rfind(std::string(c.tool.name) + ": " + c.line, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool.name);
        for (const char* help : {"--help", "-h"}) {
            const support::ChildResult r = RunTool(c.tool, {help}, "");
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind(std::string("usage: ") + c.tool.name, 0), 0u) << r.out;
            for (const char* option : c.options) EXPECT_NE(r.out.find(option), std::string::npos) << option;
        }
    }
}
