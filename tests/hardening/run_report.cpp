/*
 * Pulls the figures the tests assert on out of a run's captured text and its sound file; both text
 * parsers search from the end, so when a report appears more than once the last one counts.
 */
#include "tests/hardening/run_report.h"

#include <cstdio>
#include <cstring>

#include "tests/support/files.h"

namespace hardening {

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
    // sscanf stops at the first label or number that does not match, so a cut-off or reworded line
    // yields fewer than nine and comes back as not found, never half filled.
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
    std::string bytes = support::ReadFile(path);
    std::vector<int16_t> samples;
    if (bytes.size() <= 44) return samples;
    // Whole samples only: a 47-byte file has 3 bytes past the header, which gives 1 sample and
    // drops the odd byte.
    samples.resize((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

}  // namespace hardening
