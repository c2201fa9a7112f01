// vexmoor_pack DIR: writes packed_streams.h and packed_streams.cpp into DIR
// from the plain built-in data this tool is linked with.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/pack/packed_sources.h"

namespace {

const char HelpText[] =
    "usage: vexmoor_pack DIR\n"
    "Writes packed_streams.h and packed_streams.cpp into DIR from the built-in data.\n"
    "\n"
    "  -h, --help   this text, then exit\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be written, 2 a bad command line.\n";

bool WriteFile(const std::string& path, const std::string& text) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

int Usage(const std::string& reason) {
    std::fprintf(stderr, "vexmoor_pack: %s (usage: vexmoor_pack DIR)\n", reason.c_str());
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
    const PackedSources sources = WritePackedSources();
    for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"packed_streams.h", sources.header},
                                     {"packed_streams.cpp", sources.source}}) {
        if (!WriteFile(dir + "/" + name, text)) {
            std::fprintf(stderr, "vexmoor_pack: cannot write %s/%s: %s\n", dir.c_str(), name,
                         std::strerror(errno ? errno : EIO));
            return 1;
        }
    }
    return 0;
}
