// The score as the composer holds it after reading assets/music: song
// settings, the order list, the instruments with their sample recipes, and
// the pattern cells in XM terms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace compose {

// One channel of one row, with the XM byte values (0 means empty).
struct Cell {
    uint8_t note = 0;        // 1..96 = C-0..B-7, 97 = key-off
    uint8_t instrument = 0;  // 1..128
    uint8_t volume = 0;      // XM volume-column byte
    uint8_t effect = 0;      // XM effect type 0..0x21
    uint8_t param = 0;
};

struct Pattern {
    int rows = 64;
    std::vector<Cell> cells;  // rows x channels
};

struct EnvelopePoint {
    int x, y;
};

struct Envelope {
    std::vector<EnvelopePoint> points;
    int sustain = -1;  // point index or -1
    int loopStart = -1, loopEnd = -1;
};

// How a sample is made: a wave kind and its named numbers.
struct SampleRecipe {
    std::string kind;                                 // pulse, pwm, triangle, kick, snare, hat, noise
    std::vector<std::pair<std::string, double>> args;  // name -> value, as written
    double Get(const std::string& name, double fallback) const;
};

struct Instrument {
    std::string name;
    bool hasSample = false;
    SampleRecipe recipe;
    bool fillsRest = false;  // this sample's length takes the bytes left to the target size
    int volume = 64;
    int finetune = 0;
    int relativeNote = 0;
    int panning = 128;
    Envelope volumeEnvelope, panningEnvelope;
    int fadeout = 0;
    int vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct Score {
    std::string name;  // module name, padded with blanks to 20
    int speed = 6, tempo = 125, restart = 0, channels = 4;
    int targetSize = 0;  // exact file size to land on
    std::vector<int> order;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// Reads song.txt, instruments.txt and patterns/NN.txt from dir. On failure
// returns false with a message naming the file and line.
bool ReadScore(const std::string& dir, Score& score, std::string& error);

}  // namespace compose
