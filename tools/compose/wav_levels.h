// Level measurements of a rendered mix: peak, RMS, clipping and silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace compose {

struct Levels {
    int peak = 0;                 // largest |sample|, 0..32768
    double peakDb = -999;         // dBFS
    double rmsDb = -999;          // dBFS, full scale 32768
    size_t clipped = 0;           // samples at -32768 or 32767
    double clippedShare = 0;      // clipped / samples
    double longestSilence = 0;    // seconds of the longest run of quiet samples
};

// Samples whose magnitude stays below this count as silence (about -54 dBFS).
constexpr int SilenceThreshold = 64;

Levels MeasureLevels(const int16_t* samples, size_t count, uint32_t rate);

// Reads a 16-bit PCM WAV; stereo is folded to mono by averaging.
bool ReadWav(const std::string& path, std::vector<int16_t>& samples, uint32_t& rate, std::string& error);

// The mix limits: at most 0.01% clipped, RMS -20..-12 dBFS, no silence of a
// second or more. Returns the failed limits as text, empty when all hold.
std::string CheckMixLimits(const Levels& levels);

}  // namespace compose
