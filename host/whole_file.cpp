// Whole-file reads and writes of the tools, with the reason of a failure in words.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/tool_support.h"

namespace host {

// Writes or reads a file in one call and turns a failure into a message. ReadWholeFile picks the
// descriptor and the name to show, then leaves the reading and the limit to ReadToEnd, which also
// takes a descriptor the caller opened and leaves it open.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(data, 1, size, file) == size;
    // Buffered bytes may reach the file only at fclose, so its failure counts as a failed write.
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
    const bool regular = S_ISREG(info.st_mode);
    if (regular && uint64_t(info.st_size) > limit) return refuse(tooLarge);
    // A regular file is read at its size (and one byte more, to see its
    // end); a stream in growing steps.
    size_t step = regular ? size_t(info.st_size) + 1 : size_t(1) << 16;
    for (;;) {
        const size_t at = data.size();
        if (at > limit) return refuse(tooLarge);
        const size_t want = std::min(step, limit + 1 - at);
        data.resize(at + want);
        const ssize_t n = ::read(fd, data.data() + at, want);
        if (n < 0 && errno == EINTR) {
            data.resize(at);
            continue;
        }
        if (n < 0) return refuse(std::strerror(errno));
        data.resize(at + size_t(n));
        if (n == 0) return true;
        if (step < (size_t(1) << 24)) step *= 2;
    }
}

}  // namespace host
