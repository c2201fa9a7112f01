// What the tools share: options as "--name value" or "--name=value", whole
// files read within a limit, and the check of an output before it is opened.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tools/support/output_file.h"
#include "tools/support/tool_support.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

using Reader = tools::OptionReader;

}  // namespace

TEST(ToolSupport, OptionsTakeTheirValueEitherWay) {
    const struct {
        std::vector<const char*> argv;  // after the program's name
        std::vector<Reader::Result> results;
        std::vector<std::string> names, values;
    } cases[] = {
        {{"--rate", "48000"}, {Reader::Value}, {"--rate"}, {"48000"}},
        {{"--rate=48000"}, {Reader::Value}, {"--rate"}, {"48000"}},
        {{"--rate="}, {Reader::Value}, {"--rate"}, {""}},
        {{"--rate=a=b"}, {Reader::Value}, {"--rate"}, {"a=b"}},
        {{"--rate", "--stereo"}, {Reader::Value}, {"--rate"}, {"--stereo"}},
        {{"--rate"}, {Reader::ValueMissing}, {"--rate"}, {""}},
        {{"--stereo"}, {Reader::Flag}, {"--stereo"}, {""}},
        {{"--stereo=1"}, {Reader::ValueNotTaken}, {"--stereo"}, {"1"}},
        {{"-o=x"}, {Reader::Flag}, {"-o=x"}, {""}},
        {{"-o", "x"}, {Reader::Value}, {"-o"}, {"x"}},
        {{"--=x"}, {Reader::Flag}, {"--=x"}, {""}},
        {{"-o", "a", "-o", "b"}, {Reader::Value, Reader::Repeated}, {"-o", "-o"}, {"a", ""}},
        {{"--rate=1", "--rate", "2"}, {Reader::Value, Reader::Repeated}, {"--rate", "--rate"}, {"1", ""}},
        {{"--fail", "a", "--fail=b"}, {Reader::Value, Reader::Value}, {"--fail", "--fail"}, {"a", "b"}},
        {{"--stereo", "--stereo"}, {Reader::Flag, Reader::Flag}, {"--stereo", "--stereo"}, {"", ""}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* a : c.argv) shown += std::string(" [") + a + "]";
        SCOPED_TRACE(shown);
        std::vector<const char*> argv{"tool"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        Reader reader{{"--rate", "-o", "--fail"}, {"--fail"}, {}};
        size_t n = 0;
        for (int i = 1; i < int(argv.size()) && n < c.results.size(); ++i, ++n) {
            std::string name, value;
            const Reader::Result result = reader.Read(int(argv.size()), argv.data(), i, name, value);
            EXPECT_EQ(result, c.results[n]) << n;
            EXPECT_EQ(name, c.names[n]) << n;
            if (result == Reader::Value || result == Reader::ValueNotTaken) EXPECT_EQ(value, c.values[n]) << n;
            if (result != Reader::Value && result != Reader::Flag) break;
        }
    }
}

TEST(ToolSupport, WholeFilesAreReadWithinTheirLimit) {
    const std::string dir = support::TempFolder("whole-file");
    ASSERT_TRUE(support::WriteFile(dir + "/empty", ""));
    ASSERT_TRUE(support::WriteFile(dir + "/ten", "0123456789"));
    const struct {
        std::string path;
        size_t limit;
        bool read;
        std::string text;  // what is read, or the error
    } cases[] = {
        {dir + "/empty", 10, true, ""},
        {dir + "/ten", 10, true, "0123456789"},
        {dir + "/ten", 9, false, "cannot read " + dir + "/ten: larger than 9 bytes"},
        {dir, 10, false, "cannot read " + dir + ": Is a directory"},
        {dir + "/missing", 10, false, "cannot read " + dir + "/missing: No such file or directory"},
        {"/dev/zero", 1000, false, "cannot read /dev/zero: larger than 1000 bytes"},
        {"/dev/null", 10, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> data{1, 2, 3};
        std::string error;
        EXPECT_EQ(tools::ReadWholeFile(c.path, c.limit, data, error), c.read);
        if (c.read) EXPECT_EQ(std::string(data.begin(), data.end()), c.text);
        else EXPECT_EQ(error, c.text);
    }
}

TEST(ToolSupport, OutputsAreCheckedWithoutBeingTouched) {
    const std::string dir = support::TempFolder("check-output");
    ASSERT_TRUE(support::WriteFile(dir + "/old", "old"));
    const struct {
        std::string path;
        std::string error;  // "" when it may be written
    } cases[] = {
        {dir + "/old", ""},
        {dir + "/new", ""},
        {"-", ""},
        {"/dev/null", ""},
        {dir, "cannot write " + dir + ": Is a directory"},
        {dir + "/missing/new", "cannot write " + dir + "/missing/new: No such file or directory"},
        {dir + "/old/new", "cannot write " + dir + "/old/new: Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(tools::CheckOutputPath(c.path, error), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(support::ReadFile(dir + "/old"), "old");
    struct stat info {};
    EXPECT_NE(stat((dir + "/new").c_str(), &info), 0) << "nothing made";
}

// An output file reaches its name only when it is committed; abandoned, the
// old file stays and no temporary is left. While it is written it has no
// name (where the file system allows) or a hidden one beside the file.
TEST(ToolSupport, AnOutputFileReplacesTheOldOneOnlyWhenCommitted) {
    const std::string dir = support::TempFolder("output-file");
    const std::string path = dir + "/out";
    auto names = [&] {
        std::vector<std::string> found;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") found.push_back(e->d_name);
            closedir(d);
        }
        return found;
    };
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        ASSERT_TRUE(support::WriteFile(path, "old"));
        tools::OutputFile out;
        std::string error;
        ASSERT_TRUE(out.Open(path, error)) << error;
        ASSERT_GE(out.folder, 0) << "put in place at the end";
        for (const std::string& name : names())
            EXPECT_TRUE(name == "out" || name.rfind(".out.part", 0) == 0) << name << ": hidden, beside the file";
        ASSERT_TRUE(out.Write("new", 3, error)) << error;
        EXPECT_EQ(support::ReadFile(path), "old") << "not before the end";
        if (commit) {
            EXPECT_TRUE(out.Finish(error)) << error;
        } else {
            out.Abandon();
        }
        EXPECT_EQ(support::ReadFile(path), commit ? "new" : "old");
        EXPECT_EQ(names(), std::vector<std::string>{"out"}) << "no temporary left";
    }
}
