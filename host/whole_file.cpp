// Whole-file writes of the tools, with the reason of a failure in words.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/tool_support.h"

namespace host {

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(data, 1, size, file) == size;
    if (file != nullptr && std::fclose(file) != 0) written = false;
    if (written) return true;
    error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    return false;
}

}  // namespace host
