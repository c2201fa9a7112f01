// PCM WAV files: the header alone, or a file written as the sound comes.
#include <cerrno>

#include "tools/support/writers.h"

namespace tools {
namespace {

constexpr uint32_t HeaderBytes = 44;
constexpr long RiffSizeAt = 4, DataSizeAt = 40;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutText(std::vector<uint8_t>& out, const char* text) {
    for (; *text; ++text) out.push_back(uint8_t(*text));
}

// Rewrites one 32-bit header field in place.
bool Patch32(std::FILE* f, long at, uint32_t v) {
    std::vector<uint8_t> bytes;
    Put32(bytes, v);
    return std::fseek(f, at, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// The data of one WAV file: its lengths are 32-bit, the header counted.
constexpr uint64_t MaxDataBytes = 0xFFFFFFFFull - (HeaderBytes - 8) - 1;

}  // namespace

std::vector<uint8_t> WavHeader(const WavFormat& format, uint32_t dataBytes) {
    std::vector<uint8_t> h;
    h.reserve(HeaderBytes);
    PutText(h, "RIFF");
    Put32(h, HeaderBytes - 8 + dataBytes);
    PutText(h, "WAVEfmt ");
    Put32(h, 16);
    Put16(h, format.formatTag);
    Put16(h, format.channels);
    Put32(h, format.samplesPerSecond);
    Put32(h, format.bytesPerSecond);
    Put16(h, format.blockAlign);
    Put16(h, format.bitsPerSample);
    PutText(h, "data");
    Put32(h, dataBytes);
    return h;
}

bool WavFile::Open(const std::string& path, const WavFormat& format) {
    errno = 0;
    file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    dataBytes = 0;
    error = 0;
    const std::vector<uint8_t> header = WavHeader(format, 0);  // sizes set by Finish
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) error = errno ? errno : EIO;
    return true;
}

void WavFile::Append(const uint8_t* bytes, size_t count) {
    if (!file || error) return;
    if (dataBytes + uint64_t(count) > MaxDataBytes) {
        error = EFBIG;
        return;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, count, file) != count) error = errno ? errno : EIO;
    dataBytes += uint32_t(count);
}

bool WavFile::Finish() {
    if (!file) return error == 0;
    const uint32_t pad = dataBytes & 1;  // chunks are padded to even length
    errno = 0;
    if (!error && pad && std::fputc(0, file) == EOF) error = errno ? errno : EIO;
    if (!error && !(Patch32(file, RiffSizeAt, HeaderBytes - 8 + dataBytes + pad) && Patch32(file, DataSizeAt, dataBytes)))
        error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && !error) error = errno ? errno : EIO;
    file = nullptr;
    return error == 0;
}

}  // namespace tools
