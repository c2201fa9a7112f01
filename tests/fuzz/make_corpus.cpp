// vexmoor-fuzz-corpus DIR: writes the fuzzer's seed corpus (tests/fuzz/seeds.h)
// into a folder.
#include <cstdio>
#include <string>

#include "tests/fuzz/seeds.h"
#include "tools/support/tool_support.h"

namespace {

const char Description[] = "Writes the fuzzer's seed modules into DIR.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string dir, error;
    int exitCode = 0;
    if (!tools::ReadFolderArgument(argc, argv, "vexmoor-fuzz-corpus", "DIR", Description, dir, exitCode))
        return exitCode;
    for (const fuzz::Seed& seed : fuzz::SeedInputs()) {
        if (!tools::WriteWholeFile(dir + "/" + seed.first, seed.second.data(), seed.second.size(), error)) {
            std::fprintf(stderr, "vexmoor-fuzz-corpus: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
