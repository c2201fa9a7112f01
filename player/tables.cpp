// Pitch and waveform tables, built once before the first tick.
#include <cmath>

#include "player/records.h"

uint32_t FrequencyTable[FrequencyTableSize];
int32_t WaveformTable[WaveformRows * WaveformLength];

namespace {
constexpr double BaseFrequency = 8363.0;  // C-4 without finetune, at index 6144
constexpr int UnitsPerOctave = 1536;
constexpr double Pi = 3.14159265358979323846;
constexpr int WaveAmplitude = 255;
}  // namespace

void BuildPitchTables() {
    // One power of two a step of the first octave, doubled exactly for each
    // octave above it: a tenth of the powers, the same rounded values (the
    // table test compares every entry with one power per entry).
    for (int k = 0; k < UnitsPerOctave; ++k) {
        // Held as a double (volatile: x87 code would keep the product wider
        // and round it differently than the double the entries came from).
        volatile double first = BaseFrequency * std::pow(2.0, k / static_cast<double>(UnitsPerOctave));
        double hz = first;
        for (int i = k; i < FrequencyTableSize; i += UnitsPerOctave, hz *= 2.0) {
            // Rounded first (half up: hz is positive and far below 2^52, so
            // the sum is exact and truncating it is rounding), then divided
            // by 16: the table tops out at 10 octaves above 8363 / 16 Hz.
            FrequencyTable[i] = static_cast<uint32_t>(hz + 0.5) >> 4;
        }
    }
    int32_t* sine = WaveformTable;
    int32_t* square = WaveformTable + WaveformLength;
    int32_t* rampDown = WaveformTable + 2 * WaveformLength;
    int32_t* rampUp = WaveformTable + 3 * WaveformLength;
    for (int p = 0; p < WaveformLength; ++p) {
        sine[p] = static_cast<int32_t>(std::lround(WaveAmplitude * std::sin(p * Pi / 128.0)));
        square[p] = p < 128 ? WaveAmplitude : -WaveAmplitude;
        rampDown[p] = p < 128 ? -2 * p : 511 - 2 * p;
        rampUp[p] = p < 128 ? 2 * p : 2 * p - 511;
    }
}
