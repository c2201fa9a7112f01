// vexmoor-bench-modules OUT_DIR: writes bench-8ch.xm, bench-16ch.xm and
// bench-32ch.xm, the modules the speed comparison renders.
#include <cstdio>
#include <string>

#include "bench/modules/bench_modules.h"
#include "tools/support/tool_support.h"

namespace {

const char Description[] =
    "Writes bench-8ch.xm, bench-16ch.xm and bench-32ch.xm into OUT_DIR.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string dir, error;
    int exitCode = 0;
    if (!tools::ReadFolderArgument(argc, argv, "vexmoor-bench-modules", "OUT_DIR", Description, dir, exitCode))
        return exitCode;
    for (uint16_t channels : {8, 16, 32}) {
        const std::string path = dir + "/bench-" + std::to_string(channels) + "ch.xm";
        const std::vector<uint8_t> image = benchmod::Make(channels).Build();
        if (!tools::WriteWholeFile(path, image.data(), image.size(), error)) {
            std::fprintf(stderr, "vexmoor-bench-modules: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
