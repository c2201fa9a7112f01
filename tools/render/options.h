// The render tool's command line: every option with its default and range,
// checked before any work is done.
#pragma once

#include <cstdint>
#include <string>

#include "tools/render/session.h"

namespace render {

constexpr uint32_t MinRate = 100;  // what a DirectSound buffer accepts
constexpr uint32_t MaxRate = 200000;
constexpr double MaxSeconds = 24.0 * 3600.0;
// A song whose pass has not ended by then is cut there (with a note).
constexpr double SongLimitSeconds = 3600.0;
constexpr uint32_t MaxLoops = 10000;
constexpr uint32_t MaxAmplification = 1000;
// The data of one WAV file: its lengths are 32-bit, the 44-byte header counted.
constexpr uint64_t MaxWavDataBytes = 0xFFFFFFFFull - 36;

struct Request {
    std::string modulePath;     // "-" reads standard input
    std::string outPath;        // "-" writes standard output
    std::string tracePath;
    Settings settings;
    double seconds = -1;        // -1: no cut
    uint32_t loops = 1;
    uint32_t threads = 0;       // mixing threads; 0: the default
    bool info = false;
    bool quiet = false;
};

enum class Parsed { Run, Help, Version, Usage };

// Fills request from argv; on Parsed::Usage, error holds the one-line
// reason (without the program name).
Parsed ParseCommandLine(int argc, char** argv, Request& request, std::string& error);

extern const char* const HelpText;
extern const char VersionText[];

}  // namespace render
