// File writers of the native programs (the headless runner and the
// tools; never the exe): 8-bit indexed PNG pictures and PCM WAV sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tools {

// An 8-bit indexed PNG of width x height palette indices (rows of `width`
// bytes) with `colours` red, green, blue entries (1 to 256) at palette. No
// time stamp: the same picture always gives the same bytes.
bool WriteIndexedPng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* pixels,
                     const uint8_t* palette, uint32_t colours);

// The fields of a PCM format chunk.
struct WavFormat {
    uint16_t formatTag = 1;  // 1: PCM
    uint16_t channels = 1;
    uint32_t samplesPerSecond = 44100;
    uint32_t bytesPerSecond = 88200;
    uint16_t blockAlign = 2;  // bytes per frame
    uint16_t bitsPerSample = 16;
};

// The 44-byte header of a WAV file with dataBytes of sound after it.
std::vector<uint8_t> WavHeader(const WavFormat& format, uint32_t dataBytes);

// A WAV file written as the sound comes; Finish pads odd data to even length
// and puts the sizes into the header. The first failure is kept in error
// (an errno value; EFBIG for sound past what one WAV file holds), and
// nothing more is written after it; the header still gets the sizes of
// what was written, so that a file cut short by a full disk or the limit
// of one WAV file is a WAV file of the sound before.
struct WavFile {
    int fd = -1;
    bool ownsFile = false;  // opened by Open, closed by Finish
    uint32_t dataBytes = 0; // written after the header
    int error = 0;
    bool Open(const std::string& path, const WavFormat& format);  // false: errno says why
    // The same on a file open for writing at its start, which stays open.
    void Start(int file, const WavFormat& format);
    void Append(const uint8_t* bytes, size_t count);
    bool Finish();  // false when any write failed
};

}  // namespace tools
