// Whole-file reads and writes for the tests' inputs and outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

std::string ReadFile(const std::string& path);  // empty when missing
std::vector<uint8_t> ReadBytes(const std::string& path);
bool WriteFile(const std::string& path, const std::string& text);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace support
