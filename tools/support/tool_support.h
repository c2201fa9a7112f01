// What the native tools share about their command line and their output
// files, so that every tool words its refusals the same way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Prints "TOOL VERSION" (the build's version) on standard output, for --version.
void PrintVersion(const char* tool);

// Reads the command line of a tool that takes one folder: "-h"/"--help"
// prints "usage: TOOL ARG", the description (whole lines) and the option and
// exit status lines these tools share, and gives exit code 0; "--version"
// prints the version and gives 0; an unknown option, an empty name, a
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

// A whole number in base (10 or 16) from minimum to maximum: digits alone,
// no sign, no blanks.
bool ParseNumber(const std::string& text, uint64_t minimum, uint64_t maximum, uint64_t& value, int base = 10);
// Seconds from 0 to maximum written in decimal ("90", "1.5", ".5", "2e3"):
// no sign, no blanks, no hexadecimal, "nan" or "inf".
bool ParseSeconds(const std::string& text, double maximum, double& seconds);

// The same into a field of any unsigned width that holds maximum.
template <typename Field>
bool ParseNumberInto(const std::string& text, uint64_t minimum, uint64_t maximum, Field& field) {
    uint64_t value = 0;
    if (!ParseNumber(text, minimum, maximum, value)) return false;
    field = Field(value);
    return true;
}

// The kind of value an option takes.
enum class ValueKind : uint8_t {
    None,  // a flag
    Text,  // any text, empty included
    File,  // a file or folder name: an empty one is refused
};

// One row of a tool's option table: the reader's lists, the dispatch and
// the help all come from it.
template <typename Target>
struct Option {
    const char* name;       // "--frames"; nullptr: a heading of the help, whose text is help
    const char* shortName;  // "-h", or nullptr
    ValueKind kind;
    const char* valueName;  // the value as the help names it ("N", "FILE|-")
    bool repeatable;        // the value may be given more than once
    std::string help;       // lines: the first beside the name, the others under it
    // Takes the value (empty for a flag) into target; false with error
    // saying why it is refused.
    bool (*set)(Target& target, const std::string& value, std::string& error);
};

// What a tool's --help and --version rows ask for: the reading stops there.
enum class Stop : uint8_t { None, Help, Version };

// The rows followed by the two that end every tool's table, -h, --help and
// --version, which set target.stop.
template <typename Target>
std::vector<Option<Target>> WithHelpAndVersion(std::vector<Option<Target>> rows, const char* help = "this text, then exit",
                                               const char* version = "the version, then exit") {
    rows.push_back({"--help", "-h", ValueKind::None, nullptr, false, help,
                    [](Target& t, const std::string&, std::string&) { return t.stop = Stop::Help, true; }});
    rows.push_back({"--version", nullptr, ValueKind::None, nullptr, false, version,
                    [](Target& t, const std::string&, std::string&) { return t.stop = Stop::Version, true; }});
    return rows;
}

// The reader for the table's options.
template <typename Target>
OptionReader ReaderFor(const std::vector<Option<Target>>& rows) {
    OptionReader reader;
    for (const Option<Target>& row : rows) {
        if (!row.name || row.kind == ValueKind::None) continue;
        for (const char* name : {row.name, row.shortName})
            if (name) {
                reader.withValue.push_back(name);
                if (row.repeatable) reader.repeatable.push_back(name);
            }
    }
    return reader;
}

// What ReadOption met.
enum class OptionOutcome {
    Taken,          // the row took the value
    Unknown,        // no row has the name
    ValueNotTaken,  // "--name=value" for a flag or an unknown name (row says which)
    ValueMissing,   // the row takes a value and the command line ends
    Repeated,       // a value given again to a row that takes one
    EmptyFile,      // an empty name for a File row
    Refused,        // the row's setter refused the value: error says why
};

// The option at argv[i], read with reader (made by ReaderFor(rows)) and
// taken by its row; name and value as given, row the option's row (nullptr
// when unknown). For a value that was the next argument i moves past it.
template <typename Target>
OptionOutcome ReadOption(const std::vector<Option<Target>>& rows, OptionReader& reader, int argc,
                         const char* const* argv, int& i, Target& target, std::string& name, std::string& value,
                         const Option<Target>*& row, std::string& error) {
    const OptionReader::Result read = reader.Read(argc, argv, i, name, value);
    row = nullptr;
    for (const Option<Target>& r : rows)
        if (r.name && (name == r.name || (r.shortName && name == r.shortName))) row = &r;
    if (read == OptionReader::ValueNotTaken) return OptionOutcome::ValueNotTaken;
    if (read == OptionReader::ValueMissing) return OptionOutcome::ValueMissing;
    if (read == OptionReader::Repeated) return OptionOutcome::Repeated;
    if (!row) return OptionOutcome::Unknown;
    // The reader knows names: a value under the row's other name came before.
    if (read == OptionReader::Value && !row->repeatable && row->shortName) {
        const std::string other = name == row->name ? row->shortName : row->name;
        if (std::find(reader.seen.begin(), reader.seen.end(), other) != reader.seen.end())
            return OptionOutcome::Repeated;
    }
    if (row->kind == ValueKind::File && value.empty()) return OptionOutcome::EmptyFile;
    if (row->set && !row->set(target, value, error)) return OptionOutcome::Refused;
    return OptionOutcome::Taken;
}

// The command line of a tool of one operand (what: "WAV file") and the
// options of rows, in any order: an argument that starts with '-', other
// than "-" alone, is an option. Reading stops where a setter sets
// target.stop (--help, --version: WithHelpAndVersion). False with the reason for a bad command
// line: an unknown option, a value missing, refused or given twice, a
// second operand or none.
template <typename Target>
bool ReadOperandAndOptions(int argc, const char* const* argv, const std::vector<Option<Target>>& rows,
                           const char* what, Target& target, std::string& operand, std::string& reason) {
    OptionReader reader = ReaderFor(rows);
    for (int i = 1; i < argc && target.stop == Stop::None; ++i) {
        const std::string arg = argv[i];
        if (arg.size() < 2 || arg[0] != '-') {
            if (!operand.empty()) return reason = "one " + std::string(what) + " only, but got " + operand + " and " + arg, false;
            operand = arg;
            continue;
        }
        std::string name, value;
        const Option<Target>* row = nullptr;
        switch (ReadOption(rows, reader, argc, argv, i, target, name, value, row, reason)) {
            case OptionOutcome::Taken: break;
            case OptionOutcome::Unknown: return reason = "unknown option " + name, false;
            case OptionOutcome::ValueNotTaken: return reason = "unknown option " + arg, false;
            case OptionOutcome::ValueMissing:
                return reason = name + (row && row->kind == ValueKind::File ? " needs a file name" : " needs a value"), false;
            case OptionOutcome::EmptyFile: return reason = name + " needs a file name", false;
            case OptionOutcome::Repeated: return reason = name + " is given twice", false;
            case OptionOutcome::Refused: return false;
        }
    }
    if (target.stop == Stop::None && operand.empty()) return reason = "no " + std::string(what) + " given", false;
    return true;
}

// One option's lines of help: "  -s, --name VALUE" padded to column, then
// the help's lines, each one after the first indented to column.
std::string OptionHelp(const char* shortName, const char* name, const char* valueName, const std::string& help,
                       size_t column);

// The help of every row in order; a heading row is a blank line and its text.
template <typename Target>
std::string OptionsHelp(const std::vector<Option<Target>>& rows, size_t column) {
    std::string text;
    for (const Option<Target>& row : rows)
        text += row.name ? OptionHelp(row.shortName, row.name, row.valueName, row.help, column) : "\n" + row.help + "\n";
    return text;
}

}  // namespace tools
