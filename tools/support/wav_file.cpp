// PCM WAV files: the header alone, or a file written as the sound comes.
#include <fcntl.h>
#include <unistd.h>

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

// Writes all of count bytes at the file's position; false with errno set.
bool WriteAll(int fd, const uint8_t* bytes, size_t count, uint32_t& written) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        count -= size_t(n);
        written += uint32_t(n);
    }
    return true;
}

// Rewrites one 32-bit header field in place.
bool Patch32(int fd, off_t at, uint32_t v) {
    std::vector<uint8_t> bytes;
    Put32(bytes, v);
    return pwrite(fd, bytes.data(), bytes.size(), at) == ssize_t(bytes.size());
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
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) return false;
    Start(file, format);
    ownsFile = true;
    return true;
}

void WavFile::Start(int file, const WavFormat& format) {
    fd = file;
    ownsFile = false;
    dataBytes = 0;
    error = 0;
    const std::vector<uint8_t> header = WavHeader(format, 0);  // sizes set by Finish
    uint32_t written = 0;
    if (!WriteAll(fd, header.data(), header.size(), written)) error = errno;
}

void WavFile::Append(const uint8_t* bytes, size_t count) {
    if (fd < 0 || error) return;
    if (dataBytes + uint64_t(count) > MaxDataBytes) {
        error = EFBIG;
        return;
    }
    if (!WriteAll(fd, bytes, count, dataBytes)) error = errno;
}

bool WavFile::Finish() {
    if (fd < 0) return error == 0;
    const uint32_t pad = dataBytes & 1;  // chunks are padded to even length
    uint32_t padded = 0;
    const uint8_t zero = 0;
    if (!error && pad && !WriteAll(fd, &zero, 1, padded)) error = errno;
    // The sizes of what is there, also after a failure: the header was
    // written first, so a file that holds data holds the header too.
    const bool patched = Patch32(fd, RiffSizeAt, HeaderBytes - 8 + dataBytes + padded) &&
                         Patch32(fd, DataSizeAt, dataBytes);
    if (!patched && !error) error = errno ? errno : EIO;
    if (ownsFile && close(fd) != 0 && !error) error = errno ? errno : EIO;
    fd = -1;
    ownsFile = false;
    return error == 0;
}

}  // namespace tools
