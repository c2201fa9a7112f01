#include "tools/render/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace render {

namespace {
constexpr size_t ReadBlock = 1 << 20;
// Larger than any module the player can hold (255 instruments of 16
// samples of at most 4 GiB would not fit in memory either); a stream that
// never ends is refused instead of filling memory.
constexpr uint64_t MaxModuleBytes = uint64_t(1) << 30;
}  // namespace

bool ReadModuleFile(const std::string& path, std::vector<uint8_t>& image, std::string& error) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + name + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = "cannot read " + name + ": " + std::strerror(EISDIR);
            if (!standardInput) close(fd);
            return false;
        }
        if (S_ISREG(info.st_mode) && uint64_t(info.st_size) <= MaxModuleBytes)
            image.reserve(size_t(info.st_size));
    }
    bool ok = true;
    for (;;) {
        size_t at = image.size();
        if (at >= MaxModuleBytes) {
            error = "cannot read " + name + ": larger than 1 GiB, not an XM module";
            ok = false;
            break;
        }
        image.resize(at + ReadBlock);
        ssize_t n = read(fd, image.data() + at, ReadBlock);
        if (n < 0 && errno == EINTR) {
            image.resize(at);
            continue;
        }
        if (n < 0) {
            error = "cannot read " + name + ": " + std::strerror(errno);
            image.resize(at);
            ok = false;
            break;
        }
        image.resize(at + size_t(n));
        if (n == 0) break;
    }
    if (!standardInput) close(fd);
    return ok;
}

}  // namespace render
