// The executable's own options and the program's command line.
//
//   vexmoor [--window] [--refuse WxHxB]... [--] [program arguments]
//
// Options of the executable come first; "--" ends them, and everything after
// it is the program's own command line. Arguments that are not options of
// the executable ("-nos", "-h") reach the program without "--" too.
#pragma once

#include <string>

#include "platform/sdl/backend.h"

namespace sdlhost {

enum class ParseResult { Run, Usage, Error };

// Fills options (commandLine included) from argv; on Error, message says why.
ParseResult ParseHostOptions(int argc, const char* const* argv, HostOptions& options,
                             std::string& message);

// The command line as the Windows shell hands it over: the program path in
// double quotes, then the arguments separated by one blank (an argument with
// blanks or quotes is quoted the way the C runtime splits it again).
std::string BuildCommandLine(const std::string& programPath,
                             const std::vector<std::string>& arguments);

extern const char UsageText[];

}  // namespace sdlhost
