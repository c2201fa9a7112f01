// vexmoor-bench-modules OUT_DIR: writes bench-8ch.xm, bench-16ch.xm and
// bench-32ch.xm, the modules the speed comparison renders.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/modules/bench_modules.h"

namespace {

const char HelpText[] =
    "usage: vexmoor-bench-modules OUT_DIR\n"
    "Writes bench-8ch.xm, bench-16ch.xm and bench-32ch.xm into OUT_DIR.\n"
    "\n"
    "  -h, --help   this text, then exit\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be written, 2 a bad command line.\n";

int Usage(const std::string& reason) {
    std::fprintf(stderr, "vexmoor-bench-modules: %s (usage: vexmoor-bench-modules OUT_DIR)\n", reason.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (arg.size() > 1 && arg[0] == '-') return Usage("unknown option " + arg);
        if (arg.empty()) return Usage("an empty folder name");
        if (!dir.empty()) return Usage("one folder only, but got " + dir + " and " + arg);
        dir = arg;
    }
    if (dir.empty()) return Usage("no folder given");
    for (uint16_t channels : {8, 16, 32}) {
        const std::string path = dir + "/bench-" + std::to_string(channels) + "ch.xm";
        const std::vector<uint8_t> image = benchmod::Make(channels).Build();
        errno = 0;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "vexmoor-bench-modules: cannot write %s: %s\n", path.c_str(),
                         std::strerror(errno ? errno : EIO));
            return 1;
        }
    }
    return 0;
}
