#include "tools/render/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/emulation/kernel.h"
#include "tools/support/tool_support.h"

namespace render {

namespace {

// The first bytes of every XM file: the text, 20 bytes of name, 0x1A.
const char IdText[] = "Extended Module: ";
constexpr size_t IdTextBytes = sizeof IdText - 1;
constexpr size_t MarkerOffset = 37;
constexpr size_t IdBytes = MarkerOffset + 1;
// The header's fixed fields end where the order table starts: a file that
// stops before has lost its channel count, its tempo or more.
constexpr size_t FixedHeaderBytes = 80;

const char NotXm[] = "not an XM module: the \"Extended Module: \" text or the 0x1A byte is missing";

bool HasXmId(const uint8_t* bytes, size_t size) {
    return size >= IdBytes && std::memcmp(bytes, IdText, IdTextBytes) == 0 && bytes[MarkerOffset] == 0x1A;
}

// Reads up to want bytes at the start of fd; false with errno on a read error.
bool ReadStart(int fd, uint8_t* out, size_t want, size_t& got) {
    got = 0;
    while (got < want) {
        ssize_t n = read(fd, out + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += size_t(n);
    }
    return true;
}

}  // namespace

bool ReadModuleFile(const std::string& path, ModuleImage& image, std::string& error) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    auto cannotRead = [&](int reason) {
        error = "cannot read " + name + ": " + std::strerror(reason);
        return false;
    };
    auto cannotLoad = [&](const std::string& reason) {
        error = "cannot load " + name + ": " + reason;
        return false;
    };
    int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return cannotRead(errno);
    struct Closer {
        int fd;
        bool own;
        ~Closer() { if (own) close(fd); }
    } closer{fd, !standardInput};
    struct stat info {};
    if (fstat(fd, &info) != 0) return cannotRead(errno);
    if (S_ISDIR(info.st_mode)) return cannotRead(EISDIR);
    const std::string tooLarge = "larger than 1 GiB, not an XM module";
    // The first bytes say whether the rest can be a module at all.
    uint8_t start[FixedHeaderBytes];
    size_t got = 0;
    if (!ReadStart(fd, start, sizeof start, got)) return cannotRead(errno);
    if (!HasXmId(start, got)) return cannotLoad(NotXm);
    if (got < FixedHeaderBytes)
        return cannotLoad("the file is cut short: it ends after " + std::to_string(got) +
                          " bytes, inside the header's first " + std::to_string(FixedHeaderBytes));

    // A file is read, never mapped: one that another program cuts short
    // while it loads (a tracker saving in place) is then a module cut short,
    // not a fault on a page that is no longer there.
    if (S_ISREG(info.st_mode) && uint64_t(info.st_size) > MaxModuleBytes) {
        error = "cannot read " + name + ": " + tooLarge;
        return false;
    }
    // What was read, then the rest; a file's room taken and mapped at once
    // (the reading then fills pages that are there).
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        image.held.reserve(got + size_t(info.st_size));
        emulation::MapPagesAtOnce(image.held.data(), image.held.capacity());
    }
    image.held.assign(start, start + got);
    if (!tools::ReadToEnd(fd, name, MaxModuleBytes, image.held, error)) {
        if (error.find(": larger than") != std::string::npos) error = "cannot read " + name + ": " + tooLarge;
        return false;
    }
    image.data = image.held.data();
    image.size = image.held.size();
    return true;
}

}  // namespace render
