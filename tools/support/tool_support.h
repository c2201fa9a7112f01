// What the native tools share about their command line and their output
// files, so that every tool words its refusals the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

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
// stream is refused when it passes the limit. An empty file is
// read as empty. On failure error is "cannot read NAME: REASON" (NAME is
// "standard input" for "-"), the reason "larger than LIMIT bytes" past the
// limit.
bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& data, std::string& error);
// The same from an open file, from where it stands, named name in the error;
// what is read is appended to data, limit counting what data holds already.
bool ReadToEnd(int fd, const std::string& name, size_t limit, std::vector<uint8_t>& data, std::string& error);

// The options of a tool's command line, as "--name value" or "--name=value".
struct OptionReader {
    std::vector<std::string> withValue;   // the options that take a value
    std::vector<std::string> repeatable;  // of those, the ones that may be given more than once
    std::vector<std::string> seen;

    enum Result {
        Flag,           // name is an option without a value (or an unknown one)
        Value,          // name takes a value: value holds it
        ValueMissing,   // name takes a value and the command line ends
        ValueNotTaken,  // "--name=value" for a name that takes none
        Repeated,       // name takes one value and was given before
    };
    // Reads the option at argv[i]; for Value, i moves past a value that
    // was the next argument.
    Result Read(int argc, const char* const* argv, int& i, std::string& name, std::string& value);
};

}  // namespace tools
