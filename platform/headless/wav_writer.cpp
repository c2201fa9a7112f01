// PCM WAV files, written as the sound plays.
#include "platform/headless/image_writers.h"

namespace headless {
namespace {

void Put16(std::FILE* f, uint32_t v) {
    std::fputc(int(v & 0xFF), f);
    std::fputc(int((v >> 8) & 0xFF), f);
}
// The low half goes first, so the file is little-endian on any host: 0x00010002 becomes 02 00 01
// 00.
void Put32(std::FILE* f, uint32_t v) {
    Put16(f, v & 0xFFFF);
    Put16(f, v >> 16);
}

}  // namespace

// Writes a fixed 44-byte header; Finish relies on this layout to find the size fields at offsets 4
// and 40.
bool WavWriter::Open(const std::string& path, const plat::WAVEFORMATEX& format) {
    file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    dataBytes = 0;
    std::fwrite("RIFF", 1, 4, file);
    Put32(file, 36);  // set by Finish
    std::fwrite("WAVEfmt ", 1, 8, file);
    Put32(file, 16);
    Put16(file, format.wFormatTag);
    Put16(file, format.nChannels);
    Put32(file, format.nSamplesPerSec);
    Put32(file, format.nAvgBytesPerSec);
    Put16(file, format.nBlockAlign);
    Put16(file, format.wBitsPerSample);
    std::fwrite("data", 1, 4, file);
    Put32(file, 0);  // set by Finish
    return true;
}

void WavWriter::Append(const uint8_t* bytes, size_t count) {
    if (!file) return;
    std::fwrite(bytes, 1, count, file);
    dataBytes += uint32_t(count);
}

void WavWriter::Finish() {
    if (!file) return;
    if (dataBytes & 1) std::fputc(0, file);  // chunks are padded to even length
    std::fseek(file, 4, SEEK_SET);
    // Counts what follows the first 8 bytes, pad included; the data size leaves the pad out. Five
    // data bytes give 42 here and 5 below.
    Put32(file, 36 + dataBytes + (dataBytes & 1));
    std::fseek(file, 40, SEEK_SET);
    Put32(file, dataBytes);
    std::fclose(file);
    // From here a further Append or Finish does nothing.
    file = nullptr;
}

}  // namespace headless
