// vexmoor-measure COMMAND [ARG...]: runs the command with its output to
// /dev/null and prints "SECONDS PEAK_KIB" (wall time, peak resident size).
// Started from this small process, the child's peak is its own, not that of
// a large parent it was forked from.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "tools/support/tool_support.h"

namespace {

const char HelpText[] =
    "usage: vexmoor-measure COMMAND [ARG...]\n"
    "Runs COMMAND (searched in PATH) with its input and output on /dev/null and prints\n"
    "\"SECONDS PEAK_KIB\": its wall time and peak resident size.\n"
    "\n"
    "  -h, --help   this text, then exit (only as the first argument)\n"
    "  --version    the version, then exit (only as the first argument)\n"
    "\n"
    "Exit status: 0 the command exited 0, 1 it failed or could not be run, 2 a bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "vexmoor-measure: no command given (usage: vexmoor-measure COMMAND [ARG...])\n");
        return 2;
    }
    const std::string first = argv[1];
    if (first == "-h" || first == "--help") {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (first == "--version") {
        tools::PrintVersion("vexmoor-measure");
        return 0;
    }
    if (first.empty() || first[0] == '-') {
        std::fprintf(stderr, "vexmoor-measure: %s (usage: vexmoor-measure COMMAND [ARG...])\n",
                     first.empty() ? "an empty command name" : ("unknown option " + first).c_str());
        return 2;
    }
    // The child reports a failed exec through this pipe (closed by a
    // successful one), since its own standard error is /dev/null.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "vexmoor-measure: cannot make a pipe: %s\n", std::strerror(errno));
        return 1;
    }
    timespec start{}, stop{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "vexmoor-measure: cannot start %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    if (child == 0) {
        close(report[0]);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execvp(argv[1], argv + 1);
        }
        const int why = errno;
        if (write(report[1], &why, sizeof why) < 0) _exit(127);
        _exit(127);
    }
    close(report[1]);
    int why = 0;
    ssize_t got;
    do got = read(report[0], &why, sizeof why);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 1;
    if (got == ssize_t(sizeof why)) {
        std::fprintf(stderr, "vexmoor-measure: cannot run %s: %s\n", argv[1], std::strerror(why));
        return 1;
    }
    clock_gettime(CLOCK_MONOTONIC, &stop);
    const double seconds = double(stop.tv_sec - start.tv_sec) + double(stop.tv_nsec - start.tv_nsec) * 1e-9;
    std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
