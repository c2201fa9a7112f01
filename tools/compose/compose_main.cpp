// vexmoor-compose: turns the text score in assets/music into the module
// file and its C++ embedding.
//   vexmoor-compose SCORE_DIR [--xm OUT.xm] [--cpp OUT.cpp] [--info]
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/compose/song_facts.h"
#include "tools/compose/xm_writer.h"

namespace {

bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

void PrintInfo(const compose::Score& score, size_t size) {
    const compose::SongFacts f = compose::Survey(score);
    const double seconds = static_cast<double>(f.loopTicks) * 882.0 / 44100.0;
    std::printf("size %zu bytes\nloop %llu rows, %llu ticks, %.2f s\n", size,
                static_cast<unsigned long long>(f.loopRows), static_cast<unsigned long long>(f.loopTicks),
                seconds);
    std::printf("packed patterns:");
    for (const compose::Pattern& p : score.patterns) std::printf(" %zu", compose::PackedPatternSize(p));
    std::printf("\ndistinct notes %zu:", f.notes.size());
    static const char* const names[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int n : f.notes) std::printf(" %s%d", names[(n - 1) % 12], (n - 1) / 12);
    std::printf("\neffects:");
    for (const std::string& e : f.effects) std::printf(" [%s]", e.c_str());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vexmoor-compose SCORE_DIR [--xm OUT.xm] [--cpp OUT.cpp] [--info]\n");
        return 2;
    }
    std::string xmPath, cppPath;
    bool info = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--xm") && i + 1 < argc) xmPath = argv[++i];
        else if (!std::strcmp(argv[i], "--cpp") && i + 1 < argc) cppPath = argv[++i];
        else if (!std::strcmp(argv[i], "--info")) info = true;
        else {
            std::fprintf(stderr, "vexmoor-compose: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    compose::Score score;
    std::string error;
    std::vector<uint8_t> image;
    if (!compose::ReadScore(argv[1], score, error) || !compose::BuildModule(score, image, error)) {
        std::fprintf(stderr, "vexmoor-compose: %s\n", error.c_str());
        return 1;
    }
    if (!xmPath.empty() && !WriteFile(xmPath, image.data(), image.size())) {
        std::fprintf(stderr, "vexmoor-compose: cannot write %s\n", xmPath.c_str());
        return 1;
    }
    if (!cppPath.empty()) {
        const std::string source = compose::ModuleSource(image);
        if (!WriteFile(cppPath, source.data(), source.size())) {
            std::fprintf(stderr, "vexmoor-compose: cannot write %s\n", cppPath.c_str());
            return 1;
        }
    }
    if (info) PrintInfo(score, image.size());
    return 0;
}
