// Running vexmoor-render as its users do, and the small modules its tests
// render: the length of a pass is rows x speed x frames a tick.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/support/xm_file.h"
#include "tests/support/child.h"

namespace rendertool {

struct ToolRun {
    int code;
    std::string out, err;
};

inline ToolRun Render(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VEXMOOR_RENDER};
    argv.insert(argv.end(), args.begin(), args.end());
    const support::ChildResult r = support::RunChild(argv, 120);
    return {r.exitCode, r.out, r.err};
}

// The names in a folder, sorted (without . and ..).
inline std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A shell command line, for redirections and pipes; the tool is $R.
inline ToolRun Shell(const std::string& line) {
    const support::ChildResult r =
        support::RunChild({"/bin/sh", "-c", "R='" VEXMOOR_RENDER "'; " + line}, 120);
    return {r.exitCode, r.out, r.err};
}

// Frames the player gives a tick: rate x 5 / (2 x BPM), whole.
inline uint64_t FramesPerTick(uint32_t rate, uint32_t bpm) { return uint64_t(rate) * 5 / (bpm * 2); }

// Two channels, one looping instrument, a note at the start of every
// pattern, patterns of the given rows.
inline xm::Module Song(const std::vector<uint16_t>& rows, std::vector<uint8_t> orders, uint16_t restart = 0) {
    xm::Module m;
    m.speed = 3;
    m.bpm = 125;
    m.restart = restart;
    m.orders = std::move(orders);
    std::vector<int32_t> wave;
    for (int i = 0; i < 32; ++i) wave.push_back(i < 16 ? 60 : -60);
    m.instruments.push_back(xm::SimpleInstrument(wave));
    for (size_t p = 0; p < rows.size(); ++p) {
        m.patterns.push_back(xm::Pattern{rows[p], {}, false, {}});
        m.Set(p, 0, 0, {49, 1, 0, 0, 0});
    }
    return m;
}

}  // namespace rendertool
