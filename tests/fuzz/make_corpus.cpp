// Writes the fuzzer's seed corpus (tests/fuzz/seeds.h) into a folder.
// make_corpus DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/fuzz/seeds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const fuzz::Seed& seed : fuzz::SeedInputs()) {
        // Binary mode, because the seeds are raw bytes and a text stream may translate line ends
        // on some platforms.
        std::ofstream out(dir + "/" + seed.first, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.second.data()), std::streamsize(seed.second.size()));
        // A failed open also leaves the stream false, so a missing folder, which ofstream does not
        // create, ends here.
        if (!out) {
            std::fprintf(stderr, "make_corpus: cannot write %s/%s\n", dir.c_str(), seed.first.c_str());
            return 1;
        }
    }
    return 0;
}
