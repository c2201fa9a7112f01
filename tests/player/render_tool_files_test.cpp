// vexmoor-render's files as an adversarial user meets them: links, hard
// links, devices and the process's own streams are written through or in
// place and never replaced; a signal or a failure leaves the old WAV and
// trace and no temporary; a closed pipe, an endless or huge input and a
// memory limit are each one line and exit 1.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/player/render_tool_run.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitized = true;
#else
constexpr bool AddressSanitized = false;
#endif
#else
constexpr bool AddressSanitized = false;
#endif

using rendertool::Names;
using rendertool::Render;
using rendertool::Shell;
using rendertool::ToolRun;

bool IsLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

ino_t Inode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The module every case renders, and the WAV it makes.
struct Fixture {
    std::string dir, song;
    std::string wav;  // the bytes of song.xm rendered with no options
    Fixture() : dir(support::TempFolder("render-files")), song(dir + "/song.xm") {
        EXPECT_TRUE(support::WriteBytes(song, rendertool::Song({16}, {0}).Build()));
        const std::string out = dir + "/reference.wav";
        EXPECT_EQ(Render({song, "-o", out}).code, 0);
        wav = support::ReadFile(out);
        unlink(out.c_str());
    }
};

}  // namespace

// Where -o leads: the output lands where the path leads, the path itself
// stays what it was (a link stays a link, a hard link stays shared).
TEST(RenderToolFiles, WritesThroughLinksAndIntoStreamsInPlace) {
    Fixture f;
    ASSERT_GT(f.wav.size(), 44u);
    const std::string d = f.dir;
    const struct {
        const char* name;
        std::string setup;     // shell commands in the folder before the run
        std::string command;   // the run ($R, the module is song.xm)
        const char* file;      // where the WAV must be
        const char* stays;     // a path that must still be a symbolic link ("" none)
    } cases[] = {
        {"a link to a file", "echo old > target.wav && ln -s target.wav out.wav",
         "\"$R\" song.xm -o out.wav", "target.wav", "out.wav"},
        {"a link to a link", "echo old > target.wav && ln -s target.wav l1 && ln -s l1 out.wav",
         "\"$R\" song.xm -o out.wav", "target.wav", "out.wav"},
        {"a dangling link", "ln -s new.wav out.wav", "\"$R\" song.xm -o out.wav", "new.wav", "out.wav"},
        {"a link to this process's standard output", "ln -s /proc/self/fd/1 out.wav",
         "\"$R\" song.xm -o out.wav > r.wav", "r.wav", "out.wav"},
        {"/dev/stdout", "", "\"$R\" song.xm -o /dev/stdout > r.wav", "r.wav", ""},
        {"/dev/fd/3", "", "\"$R\" song.xm -o /dev/fd/3 3> r.wav", "r.wav", ""},
        {"a plain file", "echo old > out.wav", "\"$R\" song.xm -o out.wav", "out.wav", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string run = "cd '" + d + "' && rm -f out.wav target.wav new.wav l1 r.wav && " +
                                (c.setup.empty() ? "" : c.setup + " && ") + c.command;
        ToolRun r = Shell(run);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(support::ReadFile(d + "/" + c.file) == f.wav) << c.file << " holds the WAV";
        if (*c.stays) EXPECT_TRUE(IsLink(d + "/" + c.stays)) << c.stays << " is still a link";
        for (const std::string& name : Names(d)) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }

    // A file with two names is written in place: both names see the new WAV.
    const std::string one = d + "/one.wav", two = d + "/two.wav";
    ASSERT_TRUE(support::WriteFile(one, "old"));
    ASSERT_EQ(link(one.c_str(), two.c_str()), 0);
    const ino_t inode = Inode(one);
    ToolRun r = Render({f.song, "-o", two});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Inode(one), inode);
    EXPECT_EQ(Inode(two), inode) << "the hard link is not replaced";
    EXPECT_TRUE(support::ReadFile(one) == f.wav);
}

// A folder that has no room for a temporary (not writable) around a file that
// is: the file is written in place. Root passes every permission check, so
// as root the run drops to nobody.
TEST(RenderToolFiles, WritesInPlaceWhereNoTemporaryCanBeMade) {
    Fixture f;
    const std::string ro = f.dir + "/readonly";
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    const std::string out = ro + "/out.wav", song = ro + "/song.xm";
    ASSERT_TRUE(support::WriteFile(out, "old"));
    ASSERT_TRUE(support::WriteFile(song, support::ReadFile(f.song)));
    ASSERT_EQ(chmod(out.c_str(), 0666), 0);
    ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
    std::string as = "";
    if (geteuid() == 0) {
        // nobody must reach the folder: the scratch folders above it are private.
        for (std::string up = f.dir; up.size() > 1; up = up.substr(0, up.rfind('/'))) {
            struct stat info {};
            if (stat(up.c_str(), &info) == 0 && (info.st_mode & 0001) == 0) chmod(up.c_str(), info.st_mode | 0001);
        }
        as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    ToolRun r = Shell(as + "\"$R\" '" + song + "' -o '" + out + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(support::ReadFile(out) == f.wav);
    EXPECT_EQ(Names(ro), (std::vector<std::string>{"out.wav", "song.xm"}));
    // A new file there cannot be made at all: one line, exit 1.
    r = Shell(as + "\"$R\" '" + song + "' -o '" + ro + "/new.wav'");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "vexmoor-render: cannot write " + ro + "/new.wav: Permission denied\n");
    chmod(ro.c_str(), 0755);
}

// A long output name still gets a temporary beside it, within the limit of
// a name; the temporary is hidden and goes when the file is in place.
TEST(RenderToolFiles, LongNamesGetATemporaryWithinTheLimit) {
    Fixture f;
    for (size_t length : {200u, 244u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'x');
        ToolRun r = Render({f.song, "-o", f.dir + "/" + name});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(support::ReadFile(f.dir + "/" + name) == f.wav);
        EXPECT_EQ(Names(f.dir), (std::vector<std::string>{"song.xm", name}));
        unlink((f.dir + "/" + name).c_str());
    }
}

// A signal in the middle of a render, any that ends the process: the
// process ends by it, the old WAV and trace stay, and the temporaries go.
// Even KILL leaves nothing: the new files have no name until they are done.
TEST(RenderToolFiles, ASignalRemovesTheTemporaries) {
    Fixture f;
    const std::string d = f.dir;
    for (const char* signal : {"INT", "TERM", "HUP", "QUIT", "USR1", "USR2", "ALRM", "VTALRM", "PROF", "XCPU",
                               "PWR", "KILL"}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(support::WriteFile(d + "/out.wav", "old wav"));
        ASSERT_TRUE(support::WriteFile(d + "/trace.txt", "old trace"));
        // The tool replaces the shell (exec), so that the signal reaches it as
        // it would from a terminal; a watcher sends it once the new file has
        // data (a hidden name or a file without one among the process's
        // open files). Hours of sound would take seconds: it is cut long
        // before. The watcher gives up after ten seconds. No core files.
        ToolRun r = Shell("cd '" + d + "' || exit 9; ulimit -c 0; ( n=0; while ! { ls -A | grep -q '^\\.out\\.wav\\.part' "
                          "|| ls -l /proc/$$/fd 2>/dev/null | grep -q '(deleted)'; } && [ $n -lt 1000 ]; do "
                          "n=$((n + 1)); sleep 0.01; done; sleep 0.1; kill -" + signal +
                          " $$ ) & exec \"$R\" song.xm -o out.wav --loops 10000 --trace trace.txt");
        EXPECT_EQ(r.code, -1) << "ended by the signal: " << r.err;
        EXPECT_EQ(support::ReadFile(d + "/out.wav"), "old wav");
        EXPECT_EQ(support::ReadFile(d + "/trace.txt"), "old trace");
        EXPECT_EQ(Names(d), (std::vector<std::string>{"out.wav", "song.xm", "trace.txt"}));
    }
}

// Failures of the output or the input: one line, exit 1, and the old WAV and
// trace as they were.
TEST(RenderToolFiles, FailuresAreOneLineAndKeepTheOldFiles) {
    Fixture f;
    const std::string d = f.dir;
    const std::string song = f.song, wav = d + "/out.wav", trace = d + "/trace.txt";
    const struct {
        const char* name;
        std::string command;  // a shell command line; $R is the tool
        std::string line;     // the whole of standard error
    } cases[] = {
        {"a full device, with a trace", "\"$R\" '" + song + "' -o /dev/full --trace '" + trace + "'",
         "vexmoor-render: cannot write /dev/full: No space left on device\n"},
        {"the trace to a full device", "\"$R\" '" + song + "' -o '" + wav + "' --trace /dev/full",
         "vexmoor-render: cannot write /dev/full: No space left on device\n"},
        {"a pipe closed by its reader",
         "{ \"$R\" '" + song + "' -o - --seconds 600 2>'" + d + "/err'; echo $? > '" + d +
             "/code'; } | head -c 100 > /dev/null; cat '" + d + "/err' >&2; exit $(cat '" + d + "/code')",
         "vexmoor-render: cannot write standard output: Broken pipe\n"},
        {"the file-size limit", "ulimit -f 64; \"$R\" '" + song + "' -o '" + wav + "' --loops 10",
         "vexmoor-render: cannot write " + wav + ": File too large\n"},
        {"text that never ends", "yes | \"$R\" - -o '" + wav + "'",
         "vexmoor-render: cannot load standard input: not an XM module: the \"Extended Module: \" text or the "
         "0x1A byte is missing\n"},
        {"/dev/zero", "\"$R\" /dev/zero -o '" + wav + "'",
         "vexmoor-render: cannot load /dev/zero: not an XM module: the \"Extended Module: \" text or the 0x1A "
         "byte is missing\n"},
        {"a file larger than any module", "truncate -s 3G '" + d + "/huge.xm' && head -c 80 '" + song +
             "' | dd of='" + d + "/huge.xm' conv=notrunc status=none && \"$R\" '" + d + "/huge.xm' -o '" + wav +
             "'; s=$?; rm -f '" + d + "/huge.xm'; exit $s",
         "vexmoor-render: cannot read " + d + "/huge.xm: larger than 1 GiB, not an XM module\n"},
        {"an endless stream under a memory limit",
         "ulimit -v 300000; { head -c 80 '" + song + "'; cat /dev/zero; } | \"$R\" - -o '" + wav + "'",
         "vexmoor-render: out of memory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // AddressSanitizer reserves terabytes of address space at start and
        // ends the process itself when memory runs out.
        if (AddressSanitized && std::string(c.name).find("memory limit") != std::string::npos) continue;
        ASSERT_TRUE(support::WriteFile(wav, "old wav"));
        ASSERT_TRUE(support::WriteFile(trace, "old trace"));
        ToolRun r = Shell(c.command);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(support::ReadFile(wav), "old wav");
        EXPECT_EQ(support::ReadFile(trace), "old trace");
        std::vector<std::string> left = Names(d);
        left.erase(std::remove_if(left.begin(), left.end(),
                                  [](const std::string& n) { return n == "err" || n == "code"; }),
                   left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"out.wav", "song.xm", "trace.txt"}));
    }
}

// A module cut off inside its header's fixed fields is said to be cut short,
// not to have no channels; what is not an XM file at all says so.
TEST(RenderToolFiles, AModuleCutInsideItsHeaderIsCutShort) {
    Fixture f;
    const std::string whole = support::ReadFile(f.song);
    for (size_t bytes : {38u, 40u, 62u, 79u}) {
        SCOPED_TRACE(bytes);
        const std::string cut = f.dir + "/cut.xm";
        ASSERT_TRUE(support::WriteFile(cut, whole.substr(0, bytes)));
        for (const std::vector<std::string>& args : {std::vector<std::string>{cut, "-o", f.dir + "/x.wav"},
                                                    std::vector<std::string>{"--info", cut}}) {
            ToolRun r = Render(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, "vexmoor-render: cannot load " + cut + ": the file is cut short: it ends after " +
                                 std::to_string(bytes) + " bytes, inside the header's first 80\n");
        }
        ToolRun piped = Shell("\"$R\" - -o /dev/null < '" + cut + "'");
        EXPECT_EQ(piped.err, "vexmoor-render: cannot load standard input: the file is cut short: it ends after " +
                                 std::to_string(bytes) + " bytes, inside the header's first 80\n");
    }
    ASSERT_TRUE(support::WriteFile(f.dir + "/short.xm", whole.substr(0, 37)));
    ToolRun r = Render({f.dir + "/short.xm", "-o", "/dev/null"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not an XM module"), std::string::npos) << r.err;
}

// The progress line's speed is measured, not rounded to whole seconds: a
// render of seconds of sound that takes a fraction of one is many times
// faster than real time.
TEST(RenderToolFiles, ProgressSpeedComesFromAClockThatCounts) {
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "no script(1) to give the tool a terminal";
    Fixture f;
    ToolRun r = Shell("script -qec \"'$R' '" + f.song + "' -o /dev/null --seconds 30\" /dev/null");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string shown = r.out + r.err;
    const size_t x = shown.rfind("x real time");
    ASSERT_NE(x, std::string::npos) << shown;
    const size_t from = shown.rfind(' ', x - 1) + 1;
    const double speed = std::stod(shown.substr(from, x - from));
    EXPECT_GT(speed, 60.0) << "30 s of sound in well under half a second: " << shown;
}

// Two outputs that are one file once opened: a new file by two names, one
// stream by two names. Refused before anything is written, exit 2.
TEST(RenderToolFiles, OutputsThatAreOneFileAreRefused) {
    Fixture f;
    const std::string d = f.dir;
    const struct {
        const char* name;
        std::string command;  // in the folder; $R is the tool
    } cases[] = {
        {"a new file twice", "\"$R\" song.xm -o new.wav --trace ./new.wav"},
        {"a new file and a link to it", "ln -s new.wav l.wav && \"$R\" song.xm -o l.wav --trace new.wav"},
        {"standard output twice", "\"$R\" song.xm -o - --trace /proc/self/fd/1 > r.wav"},
        {"standard output and /dev/stdout", "\"$R\" song.xm -o /dev/stdout --trace - > r.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun r = Shell("cd '" + d + "' && rm -f new.wav l.wav r.wav && " + c.command);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.err.rfind("vexmoor-render: -o and --trace name the same file: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(support::ReadFile(d + "/r.wav"), "") << "nothing written";
        for (const std::string& name : Names(d))
            EXPECT_TRUE(name == "song.xm" || name == "l.wav" || name == "r.wav") << name << " left";
    }
}

// Where a file is replaced, it stays what it was: a disk with no room for
// the new file keeps the old one (only a folder where no file may be made
// is written in place), a replaced file keeps its owner and group (and
// loses setuid and setgid where it cannot keep them), a file mounted on
// its name is written in place, and a working folder deeper than PATH_MAX
// works. Mounts and owners need root.
TEST(RenderToolFiles, ReplacedFilesStayWhatTheyWere) {
    Fixture f;
    const std::string d = f.dir;
    const bool root = geteuid() == 0;
    // nobody must reach the folder: the scratch folders above it are private.
    if (root)
        for (std::string up = d; up.size() > 1; up = up.substr(0, up.rfind('/'))) {
            struct stat info {};
            if (stat(up.c_str(), &info) == 0 && (info.st_mode & 0001) == 0) chmod(up.c_str(), info.st_mode | 0001);
        }
    const std::string deep(200, 'd');
    const struct {
        const char* name;
        bool needsRoot;
        std::string command;  // in the folder; $R is the tool
        int code;
        std::string err;
        std::string check;    // a shell command that must succeed afterwards, in the folder
    } cases[] = {
        {"a disk without a free inode", true,
         "mkdir m && mount -t tmpfs -o size=1m,nr_inodes=3 tmpfs m && echo old > m/out.wav && touch m/filler && "
         "\"$R\" song.xm -o m/out.wav",
         1, "vexmoor-render: cannot write m/out.wav: No space left on device\n",
         "[ \"$(cat m/out.wav)\" = old ] && [ \"$(ls -A m)\" = \"$(printf 'filler\\nout.wav')\" ]"},
        {"a disk without room for the new file", true,
         "mkdir m && mount -t tmpfs -o size=64k tmpfs m && head -c 40000 /dev/zero > m/out.wav && "
         "\"$R\" song.xm -o m/out.wav",
         1, "vexmoor-render: cannot write m/out.wav: No space left on device\n",
         "[ \"$(wc -c < m/out.wav)\" = 40000 ] && [ \"$(ls -A m)\" = out.wav ]"},
        {"another owner's setuid file, as root", true,
         "echo old > out.wav && chown 65534:65534 out.wav && chmod 6755 out.wav && \"$R\" song.xm -o out.wav", 0,
         "", "[ \"$(stat -c '%u %g %a' out.wav)\" = '65534 65534 6755' ] && cmp -s out.wav expected.wav"},
        {"root's setuid file, by nobody who may write it", true,
         "echo old > out.wav && chown 0:65534 out.wav && chmod 6775 out.wav && chmod 777 . && "
         "setpriv --reuid=65534 --regid=65534 --clear-groups \"$R\" song.xm -o out.wav",
         0, "", "[ \"$(stat -c '%g %a' out.wav)\" = '65534 775' ] && cmp -s out.wav expected.wav"},
        {"a file bind-mounted on the output", true,
         "echo old > out.wav && : > src.wav && mount --bind src.wav out.wav && \"$R\" song.xm -o out.wav", 0, "",
         "cmp -s src.wav expected.wav && [ \"$(ls -A | grep -c part)\" = 0 ]"},
        {"a working folder deeper than PATH_MAX", false,
         // bash, whose cd goes on where the whole path is too long.
         "mkdir deep && bash -c 'cd deep && for i in $(seq 24); do mkdir " + deep + " && cd " + deep +
             " || exit 9; done && cp \"$0/song.xm\" . && echo old > out.wav && \"$1\" song.xm -o out.wav && "
             "cmp -s out.wav \"$0/expected.wav\"' \"$PWD\" \"$R\"",
         0, "", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) {
            std::printf("SKIPPED: %s: needs root (mounts, owners)\n", c.name);
            continue;
        }
        ASSERT_TRUE(support::WriteFile(d + "/expected.wav", f.wav));
        ToolRun r = Shell("cd '" + d + "' && " + c.command);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(Shell("cd '" + d + "' && " + c.check).code, 0) << "afterwards: " << c.check;
        // Clean up: mounts, then everything but the module.
        Shell("cd '" + d + "' && { umount out.wav 2>/dev/null; umount m 2>/dev/null; true; } && "
              "find . -mindepth 1 -maxdepth 1 ! -name song.xm -exec rm -rf {} +");
        EXPECT_EQ(Names(d), std::vector<std::string>{"song.xm"});
    }
}

// A module cut short by another program while it loads (a tracker saving
// in place) is loaded as what was read, or refused in one line, and never
// a crash: the file is read, never mapped. A sample of 64 MiB (sparse)
// makes the load long enough to be cut in the middle.
TEST(RenderToolFiles, AModuleThatShrinksWhileItLoadsIsNoCrash) {
    Fixture f;
    xm::Module m = rendertool::Song({16}, {0});
    xm::Sample& sample = m.instruments[0].samples[0];
    constexpr int64_t SampleBytes = int64_t(64) << 20;
    sample.values = {0};
    sample.loopKind = 0;
    sample.loopStart = sample.loopLength = 0;
    sample.lengthBytesOverride = SampleBytes;
    const std::vector<uint8_t> bytes = m.Build();
    const std::string big = f.dir + "/big.xm";
    const std::string whole = std::to_string(int64_t(bytes.size()) - 1 + SampleBytes);
    for (const char* delay : {"0.01", "0.03", "0.06", "0.1", "0.2"}) {
        SCOPED_TRACE(delay);
        ASSERT_TRUE(support::WriteBytes(big, bytes));
        ToolRun r = Shell("cd '" + f.dir + "' && truncate -s " + whole + " big.xm && { \"$R\" big.xm -o out.wav "
                          "--seconds 1 -q & p=$!; sleep " + delay + "; truncate -s 1000 big.xm; wait $p; }");
        EXPECT_TRUE(r.code == 0 || r.code == 1) << "exit " << r.code << ": " << r.err;
        if (r.code == 1) EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        if (r.code == 1) EXPECT_EQ(r.err.rfind("vexmoor-render: ", 0), 0u) << r.err;
        unlink((f.dir + "/out.wav").c_str());
    }
    unlink(big.c_str());
}

// Where the rate is too low for the song's tempo (a tick is whole frames),
// one warning line before rendering names the lowest rate that keeps it;
// the output stays what the player makes.
TEST(RenderToolFiles, ARateTooLowForTheTempoIsSaid) {
    Fixture f;
    xm::Module fast = rendertool::Song({16}, {0});
    fast.speed = 1;
    fast.bpm = 255;
    const std::string song = f.dir + "/fast.xm", wav = f.dir + "/out.wav";
    ASSERT_TRUE(support::WriteBytes(song, fast.Build()));
    const struct {
        const char* rate;
        std::string warning;  // "" none
    } cases[] = {
        {"200", "vexmoor-render: warning: at --rate 200 a tick of the song's tempo (BPM 255) lasts 1.96 frames, "
                "played as 1: the song plays 96% too fast; --rate 10098 or more keeps its tempo\n"},
        {"100", "vexmoor-render: warning: at --rate 100 a tick of the song's tempo (BPM 255) lasts 0.98 frames, "
                "played as 1: the song plays 2% too slow; --rate 10098 or more keeps its tempo\n"},
        {"1000", "vexmoor-render: warning: at --rate 1000 a tick of the song's tempo (BPM 255) lasts 9.80 frames, "
                 "played as 9: the song plays 9% too fast; --rate 10098 or more keeps its tempo\n"},
        {"10098", ""},
        {"44100", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ToolRun r = Render({song, "-o", wav, "--rate", c.rate});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, c.warning);
        const uint64_t frames = 16 * rendertool::FramesPerTick(uint32_t(std::stoul(c.rate)), 255);
        EXPECT_EQ(support::ReadFile(wav).size(), 44 + std::max<uint64_t>(frames, 16) * 2) << "the player's frames";
        EXPECT_EQ(Render({song, "-o", wav, "--rate", c.rate, "-q"}).err, "") << "-q silences it";
    }
}
