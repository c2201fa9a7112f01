// An output file of the tools that a failure or a signal cannot damage.
//
// A regular file is written as a new file in its folder and put in place
// of its final name at the end, so that a failed or interrupted run leaves
// an existing file as it was. Where the file system allows, the new file
// has no name until then (O_TMPFILE): even a process killed outright
// leaves nothing behind. A symbolic link is followed: the file it names is
// the one replaced, the link stays. The folder is held open and every name
// is relative to it, so a working folder deeper than PATH_MAX works.
// Written in place instead, as they are: standard output ("-"), a device, a
// FIFO, anything reached through /dev or /proc (/dev/stdout,
// /proc/self/fd/N), a file with more than one hard link (the other names
// keep seeing it), a file mounted on its name (a bind mount: a rename
// cannot replace it), and a file in a folder where no file may be made
// (EACCES, EROFS; a full disk refuses instead, keeping the old file).
// A replaced file keeps its mode, its owner and its group; where the owner
// or the group cannot be kept, the setuid and setgid bits go.
#pragma once

#include <cstddef>
#include <string>

namespace tools {

struct OutputFile {
    std::string path;      // as given ("-": standard output, or standardFd)
    int standardFd = 1;    // what "-" writes: standard output, or error if set to 2 before Open
    std::string tempName;  // the new file's name in folder, once it has one
    std::string finalName; // the name in folder it takes at the end
    int folder = -1;       // the folder of a file put in place at the end; -1 in place
    int fd = -1;
    bool unnamed = false;  // fd is a file without a name yet, named at Close
    int tempSlot = -1;     // its place in the list the signal handler removes

    // On failure, error is "cannot write NAME: REASON".
    bool Open(const std::string& outPath, std::string& error);
    bool Write(const void* data, size_t bytes, std::string& error);
    // Closes the file; a failed close is a failed write. Then Commit puts
    // the new file in place. A file closed but not committed is still
    // removed by Abandon.
    bool Close(std::string& error);
    bool Commit(std::string& error);
    bool Finish(std::string& error) { return Close(error) && Commit(error); }
    // Removes the new file (the old file, if any, stays as it was).
    void Abandon();
    // "standard output" ("standard error") or the path.
    std::string Name() const;
    // Whether both, as opened, end in one file: the same file or pipe
    // written in place, or the same name that an existing or a new file
    // takes. A character device (/dev/null, a terminal) is no one file.
    bool SameAs(const OutputFile& other) const;
};

// For the tools that write OutputFiles: every signal whose default ends the
// process (INT, TERM, HUP, QUIT, ALRM, USR1, the faults...) removes every
// temporary still open, then ends the process as the signal would; a
// signal ignored already (nohup) or handled by someone else stays so.
// SIGPIPE and SIGXFSZ are ignored, so that a closed pipe and the file-size
// limit are write errors (EPIPE, EFBIG) with a message instead of a
// silent death.
void RemoveTemporariesOnSignals();
// A routine those signals run first, before the temporaries go (nullptr:
// none): it may only do what a signal handler may (write, pwrite), such as
// putting the sizes into the header of a file written in place.
void RunOnEndingSignals(void (*routine)());
// Removes every temporary still open, as the signals do (for a process
// about to end some other way, such as running out of memory).
void RemoveOpenTemporaries();

// Whether path could be written, without touching anything: an existing
// file must be writable and not a folder, a new one needs a folder that
// exists and can be written. On failure, error is "cannot write PATH: REASON".
bool CheckOutputPath(const std::string& path, std::string& error);

}  // namespace tools
