// Pitch and waveform tables, built once before the first tick.
#include <cmath>

#include "player/records.h"

uint32_t FrequencyTable[FrequencyTableSize];
int32_t WaveformTable[WaveformRows * WaveformLength];

namespace {
constexpr double BaseFrequency = 8363.0;  // C-4 without finetune, at index 6144
constexpr double UnitsPerOctave = 1536.0;
constexpr double Pi = 3.14159265358979323846;
constexpr int WaveAmplitude = 255;
}  // namespace

void BuildPitchTables() {
    for (int i = 0; i < FrequencyTableSize; ++i) {
        // Rounded first, then divided by 16: the table tops out at 10 octaves
        // above 8363 / 16 Hz.
        double hz = BaseFrequency * std::pow(2.0, i / UnitsPerOctave);
        FrequencyTable[i] = static_cast<uint32_t>(std::llround(hz)) >> 4;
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
