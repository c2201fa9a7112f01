// The vexmoor-headless command line: its options and the input script, read
// into the backend's Config. On failure the message names the option or the
// file and line.
#pragma once

#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace headless {

enum class ParseResult { Run, Help, DumpAssets, Error };
struct Options {
    Config config;
    std::string dumpDir;
};
ParseResult ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);
bool ParseScript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptEvent>& events, std::string& error);
std::string HelpText();

}  // namespace headless
