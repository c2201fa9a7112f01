// What the native tools share about their command line and their output
// files, so that every tool words its refusals the same way.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Reads the command line of a tool that takes one folder: "-h"/"--help"
// prints "usage: TOOL ARG", the description (whole lines) and the option and
// exit status lines these tools share, and gives exit code 0; an unknown option, an empty name, a
// second folder or none at all prints "TOOL: REASON (usage: TOOL ARG)" and
// gives 2. Returns true with folder set when the tool should go on, false
// with exitCode set when it should stop.
bool ReadFolderArgument(int argc, char** argv, const char* tool, const char* arg, const char* description,
                        std::string& folder, int& exitCode);

// Writes size bytes as the whole of path. On failure error is "cannot write
// PATH: REASON".
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error);

}  // namespace host
