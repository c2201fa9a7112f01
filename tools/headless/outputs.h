// The files vexmoor-headless writes, fed by the backend's output hooks
// (headless::Outputs): the captures --raw, --rgb, --png with --keep and --wav,
// and the trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace headless {

// The paths the options name ("" for an output not asked for; "-" is
// standard output for --raw and --rgb, standard error for --trace).
struct OutputFiles {
    std::string raw, rgb, pngDir, wav, trace;
    std::vector<uint32_t> keepFrames;  // frame numbers --png writes (from 1)
};

// Checks every output before any is opened (opening empties a file), opens
// them and sets the hooks that write them; false with the reason ("--raw:
// cannot write PATH: REASON") when one cannot be written. A write that fails
// later is kept, the first of them, for the hooks failed and finish.
bool OpenOutputs(const OutputFiles& files, Outputs& hooks, std::string& error);

}  // namespace headless
