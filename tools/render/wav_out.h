// Where the WAV goes: standard output, a device or pipe written as it is,
// or a regular file written beside its final name and renamed into place
// at the end, so that a failed render leaves an existing file untouched.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace render {

struct WavOut {
    std::string path;       // as given ("-": standard output)
    std::string tempPath;   // the file being written, when renamed at the end
    int fd = -1;

    // Opens; on failure error is "cannot write NAME: REASON".
    bool Open(const std::string& outPath, std::string& error);
    bool Write(const void* data, size_t bytes, std::string& error);
    // Flushes and renames into place. Without Finish, Abandon removes the
    // temporary file.
    bool Finish(std::string& error);
    void Abandon();
};

}  // namespace render
