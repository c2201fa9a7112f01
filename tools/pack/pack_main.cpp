// vexmoor_pack DIR: writes packed_streams.h and packed_streams.cpp into DIR
// from the plain built-in data this tool is linked with.
#include <cstdio>
#include <string>

#include "tools/pack/packed_sources.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexmoor_pack DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const PackedSources sources = WritePackedSources();
    for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"packed_streams.h", sources.header},
                                     {"packed_streams.cpp", sources.source}}) {
        if (!WriteFile(dir + "/" + name, text)) {
            std::fprintf(stderr, "vexmoor_pack: cannot write %s/%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
