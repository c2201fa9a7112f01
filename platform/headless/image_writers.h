// The host writers in the backend's own terms: pictures with the full
// 256-entry palette, sound in the format the program asked for.
#pragma once

#include <cstdint>
#include <string>

#include "host/writers.h"
#include "platform/platform.h"

namespace headless {

// An 8-bit indexed PNG of width x height palette indices (rows of `width`
// bytes) with the 256 red, green, blue entries of `palette768`.
inline bool WritePng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* pixels,
                     const uint8_t* palette768) {
    return host::WriteIndexedPng(path, width, height, pixels, palette768, 256);
}

// A WAV file written as it goes; Finish puts the sizes into the header.
struct WavWriter : host::WavFile {
    bool Open(const std::string& path, const plat::WAVEFORMATEX& f) {
        return host::WavFile::Open(path, host::WavFormat{f.wFormatTag, f.nChannels, f.nSamplesPerSec,
                                                         f.nAvgBytesPerSec, f.nBlockAlign, f.wBitsPerSample});
    }
};

}  // namespace headless
