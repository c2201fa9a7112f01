#include "tests/support/temp_folder.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace support {
namespace {

std::string MakeUnique(const std::string& pattern) {
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return {};
    return buffer.data();
}

// This process's scratch folder; its destructor runs at normal exit. A child
// between fork and exec never reaches it (it leaves through _exit).
struct Scratch {
    std::string path;
    pid_t owner = 0;
    ~Scratch() {
        if (!path.empty() && owner == getpid()) RemoveTree(path);
    }
};
Scratch gScratch;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

}  // namespace

bool RemoveTree(const std::string& path) {
    // Depth first, without following links out of the tree.
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    struct stat info;
    return lstat(path.c_str(), &info) != 0;
}

std::string TempFolder(const std::string& name) {
    if (gScratch.path.empty()) {
        const char* base = std::getenv("TMPDIR");
        gScratch.path = MakeUnique(std::string(base && *base ? base : "/tmp") + "/vexmoor-test-XXXXXX");
        gScratch.owner = getpid();
        if (gScratch.path.empty()) return {};
    }
    return MakeUnique(gScratch.path + "/" + name + "-XXXXXX");
}

}  // namespace support
