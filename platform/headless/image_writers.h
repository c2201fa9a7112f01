// Small file writers of the headless backend: indexed PNG and PCM WAV.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace headless {

// An 8-bit indexed PNG of width x height palette indices (rows of `width`
// bytes) with the 256 red, green, blue entries of `palette768`.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* pixels,
              const uint8_t* palette768);

// A WAV file written as it goes; Finish puts the sizes into the header.
struct WavWriter {
    std::FILE* file = nullptr;
    uint32_t dataBytes = 0;
    bool Open(const std::string& path, const plat::WAVEFORMATEX& format);
    void Append(const uint8_t* bytes, size_t count);
    void Finish();
};

}  // namespace headless
