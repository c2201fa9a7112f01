/*
 * Starts a child process, waits for it against a deadline and turns what it leaves behind into
 * values a test can compare. RunHeadless sends the child's two output streams to temporary files
 * and reads them back once the waiting is over, so ParseLive and FramesOf work on a finished text.
 * Both search from the end of that text and report a missing line through their return value.
 * ReadWavSamples takes its bytes through ReadFile too, but from a path the caller gives.
 */
#include "tests/hardening/child_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace hardening {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string TempFolder(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    // The process id keeps test processes running side by side apart; the same name used twice in
    // one process gives the same folder, emptied again.
    std::string dir = std::string(base ? base : "/tmp") + "/vexmoor-hardening-" +
                      std::to_string(getpid()) + "-" + name;
    std::string command = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (std::system(command.c_str()) != 0) return "/tmp";
    return dir;
}

ChildResult RunHeadless(const std::vector<std::string>& arguments, int timeoutSeconds) {
    ChildResult result;
    char outName[] = "/tmp/vexmoor-child-out-XXXXXX";
    char errName[] = "/tmp/vexmoor-child-err-XXXXXX";
    int outFd = mkstemp(outName);
    int errFd = mkstemp(errName);
    if (outFd < 0 || errFd < 0) return result;

    std::vector<std::string> all{VEXMOOR_HEADLESS};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of all, which therefore must not change or go away
    // before execv. The list is finished before fork, so the child has nothing left to allocate.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // With files behind its output the child can't stall on a full pipe, which matters because
        // the parent reads nothing until the child has ended.
        dup2(outFd, 1);
        dup2(errFd, 2);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        execv(argv[0], argv.data());
        // _exit leaves out the exit handlers and stdio buffers copied from the parent, which exit
        // would run and flush a second time. A failed execv thus shows up as exit code 127.
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks until the killed child is reaped, and it fills status, so a
            // time-out gives signal 9 while exitCode stays -1.
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.maxRssKiB = usage.ru_maxrss;
    close(outFd);
    close(errFd);
    result.out = ReadFile(outName);
    result.err = ReadFile(errName);
    unlink(outName);
    unlink(errName);
    return result;
}

bool LiveLine::AllZero() const {
    return found && globalAlloc == 0 && events == 0 && threads == 0 && directDraw == 0 &&
           surfaces == 0 && palettes == 0 && directSound == 0 && soundBuffers == 0 && notify == 0;
}

LiveLine ParseLive(const std::string& err) {
    LiveLine line;
    size_t at = err.rfind("live: ");
    if (at == std::string::npos) return line;
    unsigned v[9];
    int n = std::sscanf(err.c_str() + at,
                        "live: GlobalAlloc %u, events %u, threads %u, DirectDraw %u, surfaces %u, "
                        "palettes %u, DirectSound %u, sound buffers %u, notify %u",
                        &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    // A line cut short, say after six counts, gives n = 6 and comes back as not found, with no
    // count filled in.
    if (n != 9) return line;
    line.found = true;
    line.globalAlloc = v[0];
    line.events = v[1];
    line.threads = v[2];
    line.directDraw = v[3];
    line.surfaces = v[4];
    line.palettes = v[5];
    line.directSound = v[6];
    line.soundBuffers = v[7];
    line.notify = v[8];
    return line;
}

long FramesOf(const std::string& err) {
    size_t at = err.rfind(" after ");
    if (at == std::string::npos) return -1;
    long frames = -1;
    if (std::sscanf(err.c_str() + at, " after %ld frames", &frames) != 1) return -1;
    return frames;
}

std::vector<int16_t> ReadWavSamples(const std::string& path) {
    std::string bytes = ReadFile(path);
    std::vector<int16_t> samples;
    if (bytes.size() <= 44) return samples;
    // The division drops an odd last byte: 49 bytes leave 5 after the header, which makes 2
    // samples and a copy of 4 bytes.
    samples.resize((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

}  // namespace hardening
