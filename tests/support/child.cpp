/*
 * Starts a program with its output on two pipes, collects both streams while it runs, and reaps
 * it. One poll loop serves both pipes, so a child that fills one while the other is idle cannot
 * stall. The loop ends when both streams are closed or the deadline passes; wait4 then supplies
 * the exit code or signal and the memory peak.
 */
#include "tests/support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace support {
namespace {

constexpr int ReadEnd = 0, WriteEnd = 1;

// Reads what is there from fd; false at end of stream or on error.
bool Drain(int fd, const OutputSink& sink, std::string& into) {
    uint8_t buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // An interrupted or not yet ready read is no end of stream: true keeps the descriptor in the
    // poll loop.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    if (sink) {
        sink(buffer, size_t(n));
    } else {
        into.append(reinterpret_cast<const char*>(buffer), size_t(n));
    }
    return true;
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, int timeoutSeconds, const OutputSink& sink) {
    ChildResult result;
    if (argv.empty()) return result;
    int outPipe[2], errPipe[2];
    // O_CLOEXEC closes the child's original pipe ends at exec; the copies dup2 puts on 1 and 2 do
    // not inherit the flag and stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[ReadEnd]);
        close(outPipe[WriteEnd]);
        return result;
    }
    // Built before fork: the child only calls what is safe there.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        dup2(outPipe[WriteEnd], 1);
        dup2(errPipe[WriteEnd], 2);
        execv(args[0], args.data());
        // A failed execv shows up as exit code 127. _exit skips the exit handlers and stream
        // buffers copied from the parent.
        _exit(127);
    }
    // While the parent held a write end, its reads would never reach end of stream.
    close(outPipe[WriteEnd]);
    close(errPipe[WriteEnd]);
    if (pid < 0) {
        close(outPipe[ReadEnd]);
        close(errPipe[ReadEnd]);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[ReadEnd], POLLIN, 0}, {errPipe[ReadEnd], POLLIN, 0}};
    std::string* into[2] = {&result.out, &result.err};
    const OutputSink noSink;
    const OutputSink* sinks[2] = {&sink, &noSink};
    int open = 2;
    while (open > 0) {
        // Worked out afresh on each pass, so steady output cannot stretch the limit. The cast
        // rounds down: less than a millisecond left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        if (poll(fds, 2, int(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            if (!Drain(fds[i].fd, *sinks[i], *into[i])) {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the slot can stay in the array.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Only a loop left early, by the time limit or a poll error, still has open descriptors here.
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);

    // Both streams are closed once the child has exited (or its children
    // still hold them: then the time limit above ends the wait).
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.maxRssKiB = usage.ru_maxrss;
    return result;
}

}  // namespace support
