/*
 * Reads and writes whole files in binary mode, so that no byte is translated; the byte versions go
 * through a string and share the text versions' code.
 */
#include "tests/support/files.h"

#include <fstream>
#include <iterator>

namespace support {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string text = ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushing first brings errors of buffered writes, such as a full device, into the result.
    return bool(out.flush());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace support
