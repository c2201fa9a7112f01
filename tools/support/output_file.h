// An output file of the tools that a failure or a signal cannot damage.
//
// A regular file is written beside its final name and renamed into place
// at the end, so that a failed or interrupted run leaves an existing file as
// it was. A symbolic link is followed: the file it names is the one
// replaced, the link stays. Written in place instead, as they are: standard
// output ("-"), a device, a FIFO, anything reached through /dev or /proc
// (/dev/stdout, /proc/self/fd/N), a file with more than one hard link (the
// other names keep seeing it), and a file whose folder has no room for a
// temporary (a read-only folder holding a writable file).
#pragma once

#include <cstddef>
#include <string>

namespace tools {

struct OutputFile {
    std::string path;      // as given ("-": standard output)
    std::string tempPath;  // the file being written, when it is renamed at the end
    std::string finalPath; // what tempPath becomes (the link's target for a link)
    int fd = -1;
    int tempSlot = -1;     // its place in the list the signal handler removes

    // On failure, error is "cannot write NAME: REASON".
    bool Open(const std::string& outPath, std::string& error);
    bool Write(const void* data, size_t bytes, std::string& error);
    // Closes the file; a failed close is a failed write. Then Commit renames
    // the temporary into place. A file closed but not committed is still
    // removed by Abandon.
    bool Close(std::string& error);
    bool Commit(std::string& error);
    bool Finish(std::string& error) { return Close(error) && Commit(error); }
    // Removes the temporary (the old file, if any, stays as it was).
    void Abandon();
    // "standard output" or the path.
    std::string Name() const;
};

// For the tools that write OutputFiles: INT, TERM and HUP remove every
// temporary still open, then end the process as the signal would; SIGPIPE
// and SIGXFSZ are ignored, so that a closed pipe and the file-size limit
// are write errors (EPIPE, EFBIG) with a message instead of a silent death.
void RemoveTemporariesOnSignals();
// Removes every temporary still open, as the signals do (for a process
// about to end some other way, such as running out of memory).
void RemoveOpenTemporaries();

// Whether path could be written, without touching anything: an existing
// file must be writable and not a folder, a new one needs a folder that
// exists and can be written. On failure, error is "cannot write PATH: REASON".
bool CheckOutputPath(const std::string& path, std::string& error);

}  // namespace tools
