// The vexmoor-headless command line: its options and the input script, read
// into the backend's Config and the output files. On failure the message
// names the option or the file and line.
#pragma once

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tools/headless/outputs.h"

namespace headless {

enum class ParseResult { Run, Help, Version, DumpAssets, Error };
struct Options {
    Config config;
    OutputFiles outputs;
    std::string dumpDir;
};
ParseResult ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);
bool ParseScript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptEvent>& events, std::string& error);
std::string HelpText();

}  // namespace headless
