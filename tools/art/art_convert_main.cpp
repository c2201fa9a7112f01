// vexmoor_art_convert ART_DIR OUT_DIR: converts the artwork sources into the
// generated data files (normally assets/art into assets).
#include <cstdio>
#include <string>

#include "tools/art/art_convert.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ART_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!ConvertArtwork(argv[1], argv[2], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
