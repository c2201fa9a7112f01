// Level measurements of a rendered mix: peak, RMS, DC offset, clipping and
// silence.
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
    double mean = 0;              // the DC offset: average sample / 32768, -1..1
    double windowMeanLow = 0;     // lowest and highest mean of the one-second windows, -1..1
    double windowMeanHigh = 0;
    size_t clipped = 0;           // samples at -32768 or at the top
    double clippedShare = 0;      // clipped / samples
    size_t longestSilenceSamples = 0;  // the longest run of quiet samples
    double longestSilence = 0;    // the same in seconds
};

// Samples whose magnitude stays below this count as silence (about -54 dBFS).
constexpr int SilenceThreshold = 64;

// The mean of each whole second counts as a window; a part shorter than a
// second is one window. top is the largest value the data can hold: 32767,
// or Top8Bit for 8-bit data widened to 16 bits.
constexpr int Top16Bit = 32767;
constexpr int Top8Bit = 127 * 256;
Levels MeasureLevels(const int16_t* samples, size_t count, uint32_t rate, int top = Top16Bit);

// A PCM WAV file's channels, each as 16-bit samples: 8-bit data (unsigned)
// is widened by 256, so both widths measure on one scale.
struct WavSound {
    uint32_t rate = 0;
    int bits = 0;  // 8 or 16, as stored
    std::vector<std::vector<int16_t>> channels;  // one or two
};

bool ReadWavChannels(const std::string& path, WavSound& sound, std::string& error);

// Reads a WAV as ReadWavChannels does; stereo is folded to mono by averaging.
bool ReadWav(const std::string& path, std::vector<int16_t>& samples, uint32_t& rate, std::string& error);

// The mix limits: at most 0.01% clipped, RMS -20..-12 dBFS, no silence of a
// second or more, a mean within MaxMean of zero and every one-second window's
// within MaxWindowMean. Returns the failed limits as text, empty when all hold.
constexpr double MaxMean = 0.002;
constexpr double MaxWindowMean = 0.01;
std::string CheckMixLimits(const Levels& levels);

}  // namespace compose
