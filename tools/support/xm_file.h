// XM module images (version 0x0104) written from plain records: the module
// header, patterns of packed cells, instruments with their envelopes, and
// delta-coded samples. The composer writes the built-in module with it; the
// tests, the benchmarks and the fuzzer's seeds make their small modules with
// it. The overrides write counts and lengths that do not match what follows,
// for the loader's refusals and repairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xm {

// One cell in XM terms: note 1..96 (97 key-off), instrument 1..128, volume
// column byte, effect type and parameter. 0 is "nothing" in every field.
struct Cell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct Pattern {
    uint16_t rows = 64;
    std::vector<Cell> cells;  // rows x channels, row after row; padded with empty cells
    bool omitData = false;    // packed data size 0
    std::vector<uint8_t> rawData;  // when not empty: the packed data as given
};

struct Sample {
    std::vector<int32_t> values;  // decoded values: -128..127 (8-bit) or int16 (16-bit)
    bool sixteenBit = false;
    uint8_t loopKind = 0;         // 0 none, 1 forward, 2 ping-pong
    uint32_t loopStart = 0, loopLength = 0;  // in samples
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    std::string name;             // at most 22 bytes, padded with zero bytes
    int64_t lengthBytesOverride = -1;  // write this length field instead
};

struct Envelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;  // at most 12 are written
    uint8_t type = 0;  // 1 on, 2 sustain, 4 loop
    uint8_t sustain = 0, loopStart = 0, loopEnd = 0;
};

struct Instrument {
    std::string name;  // at most 22 bytes, padded with zero bytes
    std::vector<Sample> samples;
    uint8_t keymap[96] = {};
    Envelope volume, panning;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;
};

struct Module {
    std::string name = "test";  // at most 20 bytes, padded with blanks
    std::string tracker;        // at most 20 bytes, padded with blanks
    bool linearFrequencies = true;  // false: the Amiga frequency table
    uint16_t channels = 2;
    uint16_t restart = 0;
    uint16_t speed = 6;
    uint16_t bpm = 125;
    std::vector<uint8_t> orders = {0};  // the first 256 are written
    int32_t songLengthOverride = -1;
    int32_t patternCountOverride = -1;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;

    // Sets a cell, growing the pattern as needed.
    void Set(size_t pattern, uint32_t row, uint32_t channel, Cell cell) {
        if (patterns.size() <= pattern) patterns.resize(pattern + 1);
        Pattern& p = patterns[pattern];
        size_t index = size_t(row) * channels + channel;
        if (p.cells.size() <= index) p.cells.resize(index + 1);
        p.cells[index] = cell;
    }

    // The whole file image. A packed pattern's size field is 16 bits: one
    // that packs larger (PackedData says) is written with its size cut.
    std::vector<uint8_t> Build() const;
};

// The pattern's packed data as Build writes it for a module of channels
// channels: nothing when omitted, rawData when given, otherwise every cell
// of rows x channels, those with all five fields plain and the rest behind a
// mask byte.
std::vector<uint8_t> PackedData(const Pattern& pattern, uint16_t channels);

// A one-instrument module helper: instrument 1 with one 8-bit sample of the
// given values on every key.
Instrument SimpleInstrument(std::vector<int32_t> values, uint8_t loopKind = 1,
                            uint32_t loopStart = 0, uint32_t loopLength = 0);

}  // namespace xm
