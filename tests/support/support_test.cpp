// The tests' shared helpers on small real children and files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"
#include "tests/support/temp_folder.h"

namespace {

// lstat looks at the entry itself, so even a link that leads nowhere counts as existing.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

TEST(Child, KeepsBothStreamsAndTheExitCode) {
    const support::ChildResult r = support::RunChild({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, 30);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_FALSE(r.timedOut);
}

TEST(Child, StreamsStandardOutputToASink) {
    size_t bytes = 0;
    const support::ChildResult r = support::RunChild(
        {"/bin/dd", "if=/dev/zero", "bs=65536", "count=40", "status=none"}, 30,
        [&](const uint8_t*, size_t count) { bytes += count; });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // 40 blocks of 65536 are 2621440 bytes, far more than one read of RunChild can take, so the
    // total is right only if the sink gets all the pieces.
    EXPECT_EQ(bytes, 40u * 65536);
    EXPECT_EQ(r.out, "");
}

TEST(Child, IsKilledAtTheTimeLimit) {
    const auto start = std::chrono::steady_clock::now();
    const support::ChildResult r = support::RunChild({"/bin/sleep", "30"}, 1);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(r.exitCode, -1);
    // The bound of 20 seconds lies between the limit of 1 and the sleep of 30: it holds only if
    // the kill cut the sleep short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(Child, AProgramThatCannotStartExitsWith127) {
    EXPECT_EQ(support::RunChild({"/nonexistent/program"}, 30).exitCode, 127);
}

TEST(TempFolder, IsFreshUniqueAndRemovable) {
    // The same name twice: only the endings from mkdtemp keep the two apart.
    const std::string a = support::TempFolder("case"), b = support::TempFolder("case");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    ASSERT_TRUE(support::WriteFile(a + "/file", "x"));
    // A filled inner folder makes the order matter, as RemoveTree must delete inner/file before
    // inner and inner before a.
    ASSERT_EQ(mkdir((a + "/inner").c_str(), 0700), 0);
    ASSERT_TRUE(support::WriteFile(a + "/inner/file", "y"));
    EXPECT_EQ(support::ReadFile(a + "/inner/file"), "y");
    EXPECT_TRUE(support::RemoveTree(a));
    EXPECT_FALSE(Exists(a));
    // The sibling in the same scratch folder must survive.
    EXPECT_TRUE(Exists(b));
}

TEST(Golden, NamesTheFirstDifferentLine) {
    // While regenerating, MatchesGolden overwrites the file and reports success, so the failures
    // expected below could not occur.
    if (support::Regenerating()) GTEST_SKIP() << "VEXMOOR_REGENERATE=1 rewrites instead";
    const std::string path = support::TempFolder("golden") + "/trace.txt";
    ASSERT_TRUE(support::WriteFile(path, "one\ntwo\nthree\n"));
    EXPECT_TRUE(support::MatchesGolden(path, "one\ntwo\nthree\n"));
    // Each text ends in a different failure of MatchesGolden: a changed second line, no second
    // line at all, and a fourth line after the golden file's three.
    const struct {
        const char* text;
        const char* words;
    } cases[] = {
        {"one\nTWO\nthree\n", "first difference at line 2"},
        {"one\n", "ends early at line 2"},
        {"one\ntwo\nthree\nfour\n", "longer than the golden file"},
    };
    for (const auto& c : cases) {
        const ::testing::AssertionResult r = support::MatchesGolden(path, c.text);
        EXPECT_FALSE(r);
        EXPECT_NE(std::string(r.message()).find(c.words), std::string::npos) << r.message();
    }
    // Empty text would match an empty file, so this failure can only come from the check that the
    // file exists.
    EXPECT_FALSE(support::MatchesGolden(path + ".missing", ""));
}

}  // namespace
