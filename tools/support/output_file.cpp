#include "tools/support/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tools {
namespace {

// The named temporaries now, for the signal handler: fixed slots, since a
// handler may not allocate. A slot is taken while its folder is set, and
// holds a name to remove when its first byte is set.
constexpr int TempSlots = 4;
struct TempSlot {
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
TempSlot gTemps[TempSlots];

// Temporaries are ".NAME.partXXXXXX": 12 bytes more than NAME.
const char TempTail[] = ".partXXXXXX";
constexpr size_t TempExtraBytes = 1 + sizeof TempTail - 1;
constexpr size_t RandomLetters = 6;
constexpr int NameTries = 100;
constexpr int MostLinkHops = 40;

// The signals whose default action ends the process, less PIPE and XFSZ
// (ignored: write errors instead) and KILL and STOP (cannot be caught); the
// real-time ones are added from SIGRTMIN to SIGRTMAX.
const int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                             SIGUSR1, SIGSEGV, SIGUSR2,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM,
                             SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
// Of those, the ones a fault raises in the faulting thread: never held.
const int FaultSignals[] = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

bool IsFault(int s) {
    for (int f : FaultSignals)
        if (f == s) return true;
    return false;
}

void (*volatile gOnEndingSignal)() = nullptr;

void RemoveTemporaries(int signal) {
    if (gOnEndingSignal) gOnEndingSignal();
    RemoveOpenTemporaries();
    // SA_RESETHAND put the default action back, and SA_NODEFER lets it
    // happen here: the process ends as the signal would have ended it.
    raise(signal);
}

// Blocks the ending signals (those not raised by a fault) while a slot
// changes, so that the handler never sees a name half written.
struct SignalsHeld {
    sigset_t old;
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : EndingSignals)
            if (!IsFault(s)) sigaddset(&held, s);
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&held, s);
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

// A stream of the process (/dev/stdout, /dev/fd/N, /proc/self/fd/N): written
// in place, never replaced, and never followed as a link (its target is
// no path).
bool NamesAStream(const std::string& path) {
    return path.rfind("/proc/", 0) == 0 || path.rfind("/dev/fd/", 0) == 0 || path.rfind("/dev/std", 0) == 0;
}

bool Refuse(const std::string& path, int error, std::string& message) {
    message = "cannot write " + path + ": " + std::strerror(error);
    return false;
}

// A name no file in folder has now: the file's own, hidden, shortened where
// the tail would take it past the folder's limit, with random letters.
std::string TempNameFor(int folder, const std::string& base) {
    long nameMax = fpathconf(folder, _PC_NAME_MAX);
    if (nameMax <= 0 || nameMax > NAME_MAX) nameMax = NAME_MAX;
    std::string name = "." + base;
    if (name.size() + TempExtraBytes - 1 > size_t(nameMax)) name.resize(size_t(nameMax) + 1 - TempExtraBytes);
    name += TempTail;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[RandomLetters];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        for (size_t i = 0; i < RandomLetters; ++i) random[i] = uint8_t((now.tv_nsec >> (5 * i)) ^ getpid() >> i);
    }
    for (size_t i = 0; i < RandomLetters; ++i)
        name[name.size() - RandomLetters + i] = letters[random[i] % (sizeof letters - 1)];
    return name;
}

// Whether name in folder is a mount point of its own (a file bind-mounted
// there): a rename cannot replace it.
bool IsMountedOn(int folder, const std::string& name, const struct stat& info) {
    struct statx file {}, dir {};
    if (statx(folder, name.c_str(), 0, STATX_MNT_ID, &file) == 0 &&
        statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &dir) == 0 && (file.stx_mask & dir.stx_mask & STATX_MNT_ID))
        return file.stx_mnt_id != dir.stx_mnt_id;
    // A kernel without mount ids: a file of another device than its folder.
    struct stat up {};
    return fstat(folder, &up) == 0 && up.st_dev != info.st_dev;
}

// Takes a free slot for a temporary in folder; false when all are taken.
int TakeSlot(int folder) {
    SignalsHeld held;
    for (int slot = 0; slot < TempSlots; ++slot)
        if (gTemps[slot].folder < 0) {
            gTemps[slot].folder = folder;
            gTemps[slot].name[0] = 0;
            return slot;
        }
    return -1;
}

// Runs make (which makes a file named name in the slot's folder, 0 when it
// did) with the ending signals held, and puts the name in the slot once the
// file exists: a signal neither misses the file nor removes a file of that
// name that someone else made.
template <typename Make>
int MakeNamed(int slot, const std::string& name, Make make) {
    SignalsHeld held;
    const int made = make();
    if (made >= 0 && name.size() < sizeof gTemps[slot].name)
        std::memcpy(gTemps[slot].name, name.c_str(), name.size() + 1);
    return made;
}

void FreeSlot(int slot) {
    SignalsHeld held;
    gTemps[slot].name[0] = 0;
    gTemps[slot].folder = -1;
}

}  // namespace

std::string OutputFile::Name() const {
    if (path != "-") return path;
    return standardFd == STDERR_FILENO ? "standard error" : "standard output";
}

bool OutputFile::Open(const std::string& outPath, std::string& error) {
    path = outPath;
    if (path == "-") {
        fd = standardFd;
        return true;
    }
    // The links are followed here, a step at a time from the folder that
    // holds each name, so that no path is ever spelled out whole.
    bool stream = NamesAStream(path);
    int dir = -1;
    std::string name = Base(path);
    if (!stream) {
        dir = open(Folder(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return Refuse(path, errno, error);
    }
    struct Holder {
        int& fd;
        ~Holder() { if (fd >= 0) close(fd); }
    } holder{dir};
    for (int hop = 0; !stream; ++hop) {
        struct stat linkInfo {};
        if (fstatat(dir, name.c_str(), &linkInfo, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return Refuse(path, errno, error);
            break;
        }
        if (!S_ISLNK(linkInfo.st_mode)) break;
        if (hop == MostLinkHops) return Refuse(path, ELOOP, error);
        char target[PATH_MAX];
        const ssize_t n = readlinkat(dir, name.c_str(), target, sizeof target - 1);
        if (n <= 0) return Refuse(path, n < 0 ? errno : ENOENT, error);
        target[n] = 0;
        const std::string to = target;
        if (NamesAStream(to)) {
            stream = true;
            break;
        }
        const int next = to[0] == '/' ? open(Folder(to).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                                       : openat(dir, Folder(to).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) return Refuse(path, errno, error);
        close(dir);
        dir = next;
        name = Base(to);
    }
    if (stream) {
        // The process's own stream, as it stands; a file behind it is
        // written from its start.
        struct stat info {};
        const bool file = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | (file ? O_TRUNC : 0));
        return fd >= 0 || Refuse(path, errno, error);
    }
    if (name.empty()) return Refuse(path, EISDIR, error);
    struct stat info {};
    const bool exists = fstatat(dir, name.c_str(), &info, 0) == 0;
    if (!exists && errno != ENOENT) return Refuse(path, errno, error);
    if (exists && S_ISDIR(info.st_mode)) return Refuse(path, EISDIR, error);
    bool inPlace = exists && (!S_ISREG(info.st_mode) || info.st_nlink > 1 || IsMountedOn(dir, name, info));
    if (!inPlace && exists && faccessat(dir, name.c_str(), W_OK, 0) != 0) return Refuse(path, errno, error);
    if (!inPlace) {
        tempSlot = TakeSlot(dir);
        if (tempSlot < 0) return Refuse(path, EMFILE, error);
        fd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        unnamed = fd >= 0;
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            // No unnamed files here: a hidden name beside the file.
            for (int attempt = 0; attempt < NameTries && fd < 0; ++attempt) {
                const std::string temp = TempNameFor(dir, name);
                fd = MakeNamed(tempSlot, temp, [&] {
                    return openat(dir, temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
                });
                if (fd >= 0) tempName = temp;
                else if (errno != EEXIST) break;
            }
        }
        if (fd < 0) {
            const int reason = errno;
            FreeSlot(tempSlot);
            tempSlot = -1;
            // A folder where no file may be made, around a file that may be
            // written: the file itself is written. A full disk (ENOSPC,
            // EDQUOT) or anything else keeps the old file.
            if (!exists || (reason != EACCES && reason != EROFS)) return Refuse(path, reason, error);
            inPlace = true;
        }
    }
    if (inPlace) {
        const int flags = O_WRONLY | O_CLOEXEC | (exists && !S_ISREG(info.st_mode) ? 0 : O_CREAT | O_TRUNC);
        fd = openat(dir, name.c_str(), flags, 0666);
        return fd >= 0 || Refuse(path, errno, error);
    }
    folder = dir;
    dir = -1;
    finalName = name;
    // The new file is private; the result gets the old file's mode, owner
    // and group, or the usual mode. Where the owner or the group cannot be
    // kept, neither can the setuid and setgid bits.
    mode_t mode;
    if (exists) {
        mode = info.st_mode & 07777;
        struct stat made {};
        if (fstat(fd, &made) == 0 && (made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
            fchown(fd, info.st_uid, info.st_gid) != 0)
            mode &= ~mode_t(06000);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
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
    if (fd < 0 || path == "-") return true;
    if (unnamed) {
        // The file gets its hidden name now, for Commit to rename: through
        // /proc, or without it where the process may (AT_EMPTY_PATH).
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        int linked = -1;
        for (int attempt = 0; attempt < NameTries && linked != 0; ++attempt) {
            const std::string temp = TempNameFor(folder, finalName);
            linked = MakeNamed(tempSlot, temp, [&] {
                int made = linkat(AT_FDCWD, self, folder, temp.c_str(), AT_SYMLINK_FOLLOW);
                if (made != 0 && errno == ENOENT) made = linkat(fd, "", folder, temp.c_str(), AT_EMPTY_PATH);
                return made;
            });
            if (linked == 0) tempName = temp;
            else if (errno != EEXIST) break;
        }
        if (linked != 0) {
            Refuse(Name(), errno, error);
            Abandon();
            return false;
        }
        unnamed = false;
    }
    const int result = close(fd);
    fd = -1;
    return result == 0 || Refuse(Name(), errno, error);
}

bool OutputFile::Commit(std::string& error) {
    if (folder < 0) return true;
    if (renameat(folder, tempName.c_str(), folder, finalName.c_str()) != 0) {
        Refuse(path, errno, error);
        Abandon();
        return false;
    }
    tempName.clear();
    FreeSlot(tempSlot);
    tempSlot = -1;
    close(folder);
    folder = -1;
    return true;
}

void OutputFile::Abandon() {
    if (fd >= 0 && path != "-") close(fd);
    fd = -1;
    unnamed = false;
    if (folder < 0) return;
    if (!tempName.empty()) unlinkat(folder, tempName.c_str(), 0);
    tempName.clear();
    if (tempSlot >= 0) FreeSlot(tempSlot);
    tempSlot = -1;
    close(folder);
    folder = -1;
}

bool OutputFile::SameAs(const OutputFile& other) const {
    struct Identity {
        dev_t dev = 0;
        ino_t ino = 0;
        std::string name;  // a new file's name in the folder dev, ino
        bool known = false;
        bool device = false;
    };
    auto identify = [](const OutputFile& f) {
        Identity id;
        struct stat info {};
        if (f.folder < 0) {
            id.known = f.fd >= 0 && fstat(f.fd, &info) == 0;
        } else if (fstatat(f.folder, f.finalName.c_str(), &info, 0) == 0) {
            id.known = true;
        } else if (fstat(f.folder, &info) == 0) {
            id.known = true;
            id.name = f.finalName;
        }
        id.dev = info.st_dev;
        id.ino = info.st_ino;
        id.device = S_ISCHR(info.st_mode);
        return id;
    };
    // A device such as /dev/null or a terminal takes both as they come:
    // nothing written is lost by the other.
    const Identity a = identify(*this), b = identify(other);
    return a.known && b.known && !a.device && a.dev == b.dev && a.ino == b.ino && a.name == b.name;
}

void RunOnEndingSignals(void (*routine)()) { gOnEndingSignal = routine; }

void RemoveOpenTemporaries() {
    for (const TempSlot& slot : gTemps)
        if (slot.folder >= 0 && slot.name[0]) unlinkat(slot.folder, slot.name, 0);
}

void RemoveTemporariesOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaries;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    auto take = [&](int s) {
        struct sigaction old {};
        // Only a default action: nohup's ignored HUP and a sanitizer's own
        // fault handlers stay.
        if (sigaction(s, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
            sigaction(s, &action, nullptr);
    };
    for (int s : EndingSignals) take(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) take(s);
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
