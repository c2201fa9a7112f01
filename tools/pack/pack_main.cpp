// vexmoor-pack DIR: writes packed_streams.h and packed_streams.cpp into DIR
// from the plain built-in data this tool is linked with.
#include <cstdio>
#include <string>

#include "tools/support/tool_support.h"
#include "tools/pack/packed_sources.h"

namespace {

const char Description[] =
    "Writes packed_streams.h and packed_streams.cpp into DIR from the built-in data.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string dir, error;
    int exitCode = 0;
    if (!tools::ReadFolderArgument(argc, argv, "vexmoor-pack", "DIR", Description, dir, exitCode)) return exitCode;
    const PackedSources sources = WritePackedSources();
    for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"packed_streams.h", sources.header},
                                     {"packed_streams.cpp", sources.source}}) {
        if (!tools::WriteWholeFile(dir + "/" + name, text.data(), text.size(), error)) {
            std::fprintf(stderr, "vexmoor-pack: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
