// What the headless runner reports about a run, read from its output: the
// counts line of --counts, the frame count of --verbose, the samples of --wav.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hardening {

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
