// vexmoor-bench-modules OUT_DIR: writes bench-8ch.xm, bench-16ch.xm and
// bench-32ch.xm, the modules the speed comparison renders.
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/modules/bench_modules.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexmoor-bench-modules OUT_DIR\n");
        return 2;
    }
    for (uint16_t channels : {8, 16, 32}) {
        const std::string path = std::string(argv[1]) + "/bench-" + std::to_string(channels) + "ch.xm";
        const std::vector<uint8_t> image = benchmod::Make(channels).Build();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        if (!out) {
            std::fprintf(stderr, "vexmoor-bench-modules: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
