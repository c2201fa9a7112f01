#include "tools/support/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tools {
namespace {

// The temporaries open now, for the signal handler: fixed slots, since a
// handler may not allocate. A slot is in use when its first byte is set.
constexpr int TempSlots = 4;
char gTempNames[TempSlots][PATH_MAX];

// Temporaries are ".NAME.partXXXXXX": 12 bytes more than NAME.
const char TempTail[] = ".partXXXXXX";
constexpr size_t TempExtraBytes = 1 + sizeof TempTail - 1;

const int CleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveTemporaries(int signal) {
    RemoveOpenTemporaries();
    // SA_RESETHAND put the default action back, and SA_NODEFER lets it
    // happen here: the process ends as the signal would have ended it.
    raise(signal);
}

// Blocks the cleaned signals while a slot changes, so that the handler
// never sees a name half written.
struct SignalsHeld {
    sigset_t old;
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : CleanedSignals) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &old);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

std::string Folder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// True when path, or a link on the way to its file, names a stream of the
// process (/dev/stdout, /dev/fd/N, /proc/self/fd/N): those are written in
// place, never replaced.
bool ReachesAStream(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        if (path.rfind("/proc/", 0) == 0 || path.rfind("/dev/fd/", 0) == 0 || path.rfind("/dev/std", 0) == 0)
            return true;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        target[n] = 0;
        path = target[0] == '/' ? std::string(target) : Folder(path) + "/" + target;
    }
    return false;
}

bool Refuse(const std::string& path, int error, std::string& message) {
    message = "cannot write " + path + ": " + std::strerror(error);
    return false;
}

}  // namespace

std::string OutputFile::Name() const { return path == "-" ? "standard output" : path; }

bool OutputFile::Open(const std::string& outPath, std::string& error) {
    path = outPath;
    if (path == "-") {
        fd = STDOUT_FILENO;
        return true;
    }
    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return Refuse(path, errno, error);
    if (exists && S_ISDIR(info.st_mode)) return Refuse(path, EISDIR, error);
    struct stat linkInfo {};
    const bool danglingLink = !exists && lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode);
    bool inPlace = danglingLink || ReachesAStream(path) || (exists && (!S_ISREG(info.st_mode) || info.st_nlink > 1));
    if (!inPlace && exists && access(path.c_str(), W_OK) != 0) return Refuse(path, errno, error);
    if (!inPlace) {
        finalPath = path;
        if (exists) {
            char resolved[PATH_MAX];
            if (!realpath(path.c_str(), resolved)) return Refuse(path, errno, error);
            finalPath = resolved;
        }
        // The name is shortened where the tail would take it past the
        // folder's limit; the temporary is hidden and removed either way.
        long nameMax = pathconf(Folder(finalPath).c_str(), _PC_NAME_MAX);
        if (nameMax <= 0) nameMax = NAME_MAX;
        std::string base = Base(finalPath);
        if (base.size() + TempExtraBytes > size_t(nameMax)) base.resize(size_t(nameMax) - TempExtraBytes);
        std::string pattern = Folder(finalPath) + "/." + base + TempTail;
        if (pattern.size() >= PATH_MAX) return Refuse(path, ENAMETOOLONG, error);
        SignalsHeld held;
        for (int slot = 0; slot < TempSlots && tempSlot < 0; ++slot)
            if (!gTempNames[slot][0]) tempSlot = slot;
        if (tempSlot < 0) return Refuse(path, EMFILE, error);
        fd = mkstemp(&pattern[0]);
        if (fd >= 0) {
            std::memcpy(gTempNames[tempSlot], pattern.c_str(), pattern.size() + 1);
            tempPath = pattern;
        } else {
            const int reason = errno;
            tempSlot = -1;
            // No room for a temporary beside a file that can be written:
            // the file itself is written.
            if (!exists) return Refuse(path, reason, error);
            inPlace = true;
        }
    }
    if (inPlace) {
        const int flags = O_WRONLY | O_CLOEXEC | (exists && !S_ISREG(info.st_mode) ? 0 : O_CREAT | O_TRUNC);
        fd = open(path.c_str(), flags, 0666);
        if (fd < 0) return Refuse(path, errno, error);
        return true;
    }
    // mkstemp makes the file private; the result gets the old file's mode or
    // the usual one.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? (info.st_mode & 07777) : (0666 & ~mask));
    return true;
}

bool OutputFile::Write(const void* data, size_t bytes, std::string& error) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        ssize_t n = write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Refuse(Name(), n < 0 ? errno : EIO, error);
        p += n;
        bytes -= size_t(n);
    }
    return true;
}

bool OutputFile::Close(std::string& error) {
    if (fd < 0 || fd == STDOUT_FILENO) return true;
    const int result = close(fd);
    fd = -1;
    return result == 0 || Refuse(Name(), errno, error);
}

bool OutputFile::Commit(std::string& error) {
    if (tempPath.empty()) return true;
    if (rename(tempPath.c_str(), finalPath.c_str()) != 0) {
        Refuse(path, errno, error);
        Abandon();
        return false;
    }
    SignalsHeld held;
    gTempNames[tempSlot][0] = 0;
    tempSlot = -1;
    tempPath.clear();
    return true;
}

void OutputFile::Abandon() {
    if (fd >= 0 && fd != STDOUT_FILENO) close(fd);
    fd = -1;
    if (tempPath.empty()) return;
    unlink(tempPath.c_str());
    SignalsHeld held;
    gTempNames[tempSlot][0] = 0;
    tempSlot = -1;
    tempPath.clear();
}

void RemoveOpenTemporaries() {
    for (char* name : gTempNames)
        if (name[0]) unlink(name);
}

void RemoveTemporariesOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaries;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int s : CleanedSignals) {
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        if (old.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);  // nohup's choice stays
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

bool CheckOutputPath(const std::string& path, std::string& error) {
    if (path == "-") return true;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Refuse(path, EISDIR, error);
        return access(path.c_str(), W_OK) == 0 || Refuse(path, errno, error);
    }
    if (errno != ENOENT) return Refuse(path, errno, error);
    const std::string folder = Folder(path);
    if (stat(folder.c_str(), &info) != 0) return Refuse(path, errno, error);
    if (!S_ISDIR(info.st_mode)) return Refuse(path, ENOTDIR, error);
    return access(folder.c_str(), W_OK | X_OK) == 0 || Refuse(path, errno, error);
}

}  // namespace tools
