// What the native tools share about their command line and their output
// files, so that every tool words its refusals the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Reads the whole of path ("-": standard input) into data, at most limit
// bytes: a file known to be larger is refused before it is read, and a
// stream is read no further than one byte past the limit. An empty file is
// read as empty. On failure error is "cannot read NAME: REASON" (NAME is
// "standard input" for "-"), the reason "larger than LIMIT bytes" past the
// limit.
bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& data, std::string& error);
// The same from an open file, from where it stands, named name in the error;
// what is read is appended to data, limit counting what data holds already.
bool ReadToEnd(int fd, const std::string& name, size_t limit, std::vector<uint8_t>& data, std::string& error);

// "--name=value" as "--name" and "value" (an option of two dashes with a
// '=' in it); returns whether it had a value. Other arguments are left whole.
bool SplitOption(const std::string& arg, std::string& name, std::string& value);

// The options of one command line that may be given once: Repeated is true
// from the second time a name is noted.
struct OptionsSeen {
    std::vector<std::string> names;
    bool Repeated(const std::string& name);
};

}  // namespace host
