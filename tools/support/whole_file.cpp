// Whole-file reads and writes of the tools, with the reason of a failure in words.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/support/tool_support.h"

namespace tools {

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(data, 1, size, file) == size;
    if (file != nullptr && std::fclose(file) != 0) written = false;
    if (written) return true;
    error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    return false;
}

bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& data, std::string& error) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    data.clear();
    const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + name + ": " + std::strerror(errno);
        return false;
    }
    const bool read = ReadToEnd(fd, name, limit, data, error);
    if (!standardInput) close(fd);
    return read;
}

bool ReadToEnd(int fd, const std::string& name, size_t limit, std::vector<uint8_t>& data, std::string& error) {
    auto refuse = [&](const std::string& reason) {
        error = "cannot read " + name + ": " + reason;
        data.clear();
        return false;
    };
    const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    struct stat info {};
    if (fstat(fd, &info) != 0) return refuse(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return refuse(std::strerror(EISDIR));
    if (S_ISREG(info.st_mode) && uint64_t(info.st_size) > limit) return refuse(tooLarge);
    // A file's size is known: room for it at once (it may still change).
    if (S_ISREG(info.st_mode) && info.st_size > 0) data.reserve(data.size() + size_t(info.st_size));
    // Read a block at a time into data, which grows as it needs to: a
    // stream that never ends is refused at the limit.
    uint8_t block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(std::strerror(errno));
        if (n == 0) return true;
        if (data.size() + size_t(n) > limit) return refuse(tooLarge);
        data.insert(data.end(), block, block + n);
    }
}

}  // namespace tools
