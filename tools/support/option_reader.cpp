// Options as "--name value" or "--name=value", each single-value option once.
#include <algorithm>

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

}  // namespace tools
