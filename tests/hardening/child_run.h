// Runs vexmoor-headless as a child process, with what it printed, its exit
// code and its peak memory, for the tests that judge whole runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hardening {

struct ChildResult {
    int exitCode = -1;       // -1 when it did not exit normally (signal, time-out)
    int signal = 0;          // the signal that ended it, if any
    std::string out, err;    // standard output and error
    long maxRssKiB = 0;      // peak resident set size of the child
};

// Runs the headless runner with these arguments; kills it after
// timeoutSeconds of real time.
ChildResult RunHeadless(const std::vector<std::string>& arguments, int timeoutSeconds = 300);

// A fresh empty folder for one test's files, under the build's temp area.
std::string TempFolder(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// The counts line of --counts ("live: GlobalAlloc 0, events 0, ...") as
// name -> value pairs; empty when the line is missing.
struct LiveLine {
    bool found = false;
    uint32_t globalAlloc = 0, events = 0, threads = 0, directDraw = 0, surfaces = 0,
             palettes = 0, directSound = 0, soundBuffers = 0, notify = 0;
    bool AllZero() const;
};
LiveLine ParseLive(const std::string& err);
// "after N frames" of --verbose's last line; -1 when missing.
long FramesOf(const std::string& err);

// The 16-bit samples of a WAV file written by --wav (the 44-byte header
// skipped); empty when the file is missing or holds only the header.
std::vector<int16_t> ReadWavSamples(const std::string& path);

}  // namespace hardening
