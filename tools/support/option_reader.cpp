// Options as "--name value" or "--name=value", each single-value option
// once; their numbers and seconds, and their lines of help.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/support/tool_support.h"

namespace tools {

OptionReader::Result OptionReader::Read(int argc, const char* const* argv, int& i, std::string& name,
                                        std::string& value) {
    const std::string arg = argv[i];
    const size_t equals = arg.find('=');
    // Only a long option carries its value after '=': "-o=x" stays whole.
    const bool joined = arg.rfind("--", 0) == 0 && equals != std::string::npos && equals > 2;
    name = joined ? arg.substr(0, equals) : arg;
    value = joined ? arg.substr(equals + 1) : std::string();
    auto among = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (!among(withValue)) return joined ? ValueNotTaken : Flag;
    if (!joined && i + 1 >= argc) return ValueMissing;
    if (among(seen) && !among(repeatable)) return Repeated;
    seen.push_back(name);
    if (!joined) value = argv[++i];
    return Value;
}

bool ParseNumber(const std::string& text, uint64_t minimum, uint64_t maximum, uint64_t& value, int base) {
    // strtoull alone would take a sign and leading blanks.
    if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, base);
    if (errno || *end || parsed < minimum || parsed > maximum) return false;
    value = parsed;
    return true;
}

bool ParseSeconds(const std::string& text, double maximum, double& seconds) {
    // strtod alone would also take leading blanks, hexadecimal ("0x10") and
    // "nan" or "inf".
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    if (!(text[0] >= '0' && text[0] <= '9') && text[0] != '.') return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (errno || *end || !std::isfinite(parsed) || parsed < 0 || parsed > maximum) return false;
    seconds = parsed;
    return true;
}

std::string OptionHelp(const char* shortName, const char* name, const char* valueName, const std::string& help,
                       size_t column) {
    std::string line = "  ";
    if (shortName) line += std::string(shortName) + ", ";
    line += name;
    if (valueName) line += std::string(" ") + valueName;
    line += ' ';
    if (line.size() < column) line.resize(column, ' ');
    const std::string indent(column, ' ');
    for (size_t start = 0; start < help.size();) {
        size_t end = help.find('\n', start);
        if (end == std::string::npos) end = help.size();
        if (start > 0) line += indent;
        line += help.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return line;
}

}  // namespace tools
