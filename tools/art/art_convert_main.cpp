// vexmoor-art-convert ART_DIR OUT_DIR: converts the artwork sources into the
// generated data files (normally assets/art into assets).
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/art/art_convert.h"
#include "tools/support/tool_support.h"

namespace {

const char HelpText[] =
    "usage: vexmoor-art-convert ART_DIR OUT_DIR\n"
    "Converts the artwork in ART_DIR into the generated data files in OUT_DIR.\n"
    "\n"
    "  -h, --help   this text, then exit\n"
    "  --version    the version, then exit\n"
    "\n"
    "Exit status: 0 done, 1 the artwork could not be read or a file not written, 2 a bad command line.\n";

}  // namespace

int main(int argc, char** argv) {
    const char* folders[2] = {};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            tools::PrintVersion("vexmoor-art-convert");
            return 0;
        }
        const char* problem = argv[i][0] == '-' && argv[i][1] ? "unknown option "
                              : !argv[i][0]                   ? "an empty folder name"
                              : count == 2                    ? "one folder too many: "
                                                              : nullptr;
        if (problem) {
            std::fprintf(stderr, "vexmoor-art-convert: %s%s (usage: vexmoor-art-convert ART_DIR OUT_DIR)\n", problem,
                         argv[i]);
            return 2;
        }
        folders[count++] = argv[i];
    }
    if (count != 2) {
        std::fprintf(stderr, "vexmoor-art-convert: %s (usage: vexmoor-art-convert ART_DIR OUT_DIR)\n",
                     count == 0 ? "no folders given" : "no OUT_DIR given");
        return 2;
    }
    std::string error;
    if (!ConvertArtwork(folders[0], folders[1], error)) {
        std::fprintf(stderr, "vexmoor-art-convert: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
