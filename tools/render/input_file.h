// Reading the module, a file or standard input or another stream, into
// memory: refused by its first bytes when it cannot be an XM module, and
// by its size before it fills memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

// Past this a file is not a module the player could hold in memory.
constexpr uint64_t MaxModuleBytes = uint64_t(1) << 30;

struct ModuleImage {
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::vector<uint8_t> held;  // the bytes read

    ModuleImage() = default;
    ModuleImage(const ModuleImage&) = delete;
    ModuleImage& operator=(const ModuleImage&) = delete;
};

// Fills image; on failure, error is "cannot read NAME: REASON" or, for
// bytes that are not an XM module or cut off inside its header,
// "cannot load NAME: REASON".
bool ReadModuleFile(const std::string& path, ModuleImage& image, std::string& error);

}  // namespace render
