/*
 * Writes the output bytes to a descriptor chosen in Open, either in place or through a temporary
 * file. A non-empty tempPath marks the second case, and Finish and Abandon act on nothing else.
 * The order is Open, then Write as often as needed, then Finish to publish the result or Abandon
 * to drop it.
 */
#include "tools/render/wav_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {
std::string Name(const std::string& path) { return path == "-" ? "standard output" : path; }

// "a/b.wav" gives "a", "b.wav" gives "." and "/b.wav" gives "/".
std::string Folder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

bool WavOut::Open(const std::string& outPath, std::string& error) {
    path = outPath;
    if (path == "-") {
        fd = STDOUT_FILENO;
        return true;
    }
    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error = "cannot write " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a pipe (/dev/null, a FIFO): written in place.
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    // Renaming needs write permission on the folder, not the file, so without this test a
    // read-only file would be replaced.
    if (exists && access(path.c_str(), W_OK) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // Kept in the target's folder because rename cannot cross file systems.
    std::string pattern = Folder(path) + "/." + path.substr(path.rfind('/') + 1) + ".partXXXXXX";
    fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    tempPath = pattern;
    // mkstemp makes the file private; the result gets the usual mode.
    mode_t mask = umask(0);
    umask(mask);
    // With a mask of 022 a new file gets 0644.
    fchmod(fd, exists ? (info.st_mode & 07777) : (0666 & ~mask));
    return true;
}

bool WavOut::Write(const void* data, size_t bytes, std::string& error) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        ssize_t n = write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so it is reported as EIO.
        if (n <= 0) {
            error = "cannot write " + Name(path) + ": " + std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        bytes -= size_t(n);
    }
    return true;
}

bool WavOut::Finish(std::string& error) {
    if (tempPath.empty()) return true;
    // close may report a delayed write error, so it comes before the rename.
    if (close(fd) != 0) {
        fd = -1;
        error = "cannot write " + path + ": " + std::strerror(errno);
        Abandon();
        return false;
    }
    fd = -1;
    if (rename(tempPath.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        // Called after the message is built, since its own calls may change errno.
        Abandon();
        return false;
    }
    // Makes a later Abandon harmless.
    tempPath.clear();
    return true;
}

void WavOut::Abandon() {
    if (tempPath.empty()) return;
    if (fd >= 0) close(fd);
    fd = -1;
    unlink(tempPath.c_str());
    tempPath.clear();
}

}  // namespace render
