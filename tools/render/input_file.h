// Reading the whole module: a file, or standard input for "-".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// Fills image; on failure, error is "cannot read NAME: REASON".
bool ReadModuleFile(const std::string& path, std::vector<uint8_t>& image, std::string& error);

}  // namespace render
