// Starting a program as a child process for the tests that judge whole runs:
// no shell between, standard input from /dev/null, what it prints collected
// through pipes, a real-time limit after which the child is killed by its id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace support {

struct ChildResult {
    int exitCode = -1;      // the exit code; -1 when it did not exit normally
    int signal = 0;         // the signal that ended it, if any
    bool timedOut = false;  // killed at the time limit
    std::string out, err;   // standard output (unless streamed) and standard error
    long maxRssKiB = 0;     // peak resident set size of the child
};

// Receives standard output piece by piece as it arrives, instead of out.
using OutputSink = std::function<void(const uint8_t* bytes, size_t count)>;

// Runs argv[0] (a path, not searched) with the rest as its arguments and
// waits for it, at most timeoutSeconds of real time.
ChildResult RunChild(const std::vector<std::string>& argv, int timeoutSeconds,
                     const OutputSink& sink = nullptr);

// The headless runner with these arguments (its own options, then "--" and
// the program's command line where wanted). Linked from
// vexmoor_test_support_headless, which knows where the runner is.
ChildResult RunHeadless(const std::vector<std::string>& arguments, int timeoutSeconds = 300,
                        const OutputSink& sink = nullptr);

}  // namespace support
