// A tiny XM writer for the player's tests, benchmarks and fuzz corpus:
// header, patterns with packed cells, instruments with envelopes and samples.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xm {

// One cell in XM terms: note 1..96 (97 key-off), instrument 1..128, volume
// column byte, effect type and parameter. 0 is "nothing" in every field.
struct Cell {
    // Build writes the fields in this order, so a packed cell's bytes follow its mask from note to
    // parameter.
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

// omitData wins over both other sources, and rawData wins over cells. Build reads only the first
// rows x channels cells, so a cell set beyond rows is kept here but not written.
struct Pattern {
    uint16_t rows = 64;
    std::vector<Cell> cells;  // rows x channels, row after row; padded with empty cells
    bool omitData = false;    // packed data size 0
    std::vector<uint8_t> rawData;  // when not empty: the packed data as given
};

// Loop positions count samples, and Build turns them into bytes. The values are stored as
// differences, which Build also works out, so tests give plain sample values.
struct Sample {
    std::vector<int32_t> values;  // decoded values: -128..127 (8-bit) or int16 (16-bit)
    bool sixteenBit = false;
    uint8_t loopKind = 0;         // 0 none, 1 forward, 2 ping-pong
    uint32_t loopStart = 0, loopLength = 0;  // in samples
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    // Changes only the length field in the header: the data keeps its real size, so a test can
    // make the two disagree. A negative value means the real size.
    int64_t lengthBytesOverride = -1;  // write this length field instead
};

// Build writes 12 point slots, filling unused ones with zeros. The count byte comes from the full
// list, so more than 12 points give a count larger than the points stored.
struct Envelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;
    // The values are bits to be added: 3 is an envelope that is on and has a sustain point.
    uint8_t type = 0;  // 1 on, 2 sustain, 4 loop
    uint8_t sustain = 0, loopStart = 0, loopEnd = 0;
};

// Without samples Build writes just the short header, and the key map, envelopes, vibrato and
// fadeout are left out.
struct Instrument {
    std::vector<Sample> samples;
    // Sample index for each key, counted from 0; the default puts every key on the first sample.
    uint8_t keymap[96] = {};
    Envelope volume, panning;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;
};

// Set channels before the first call to Set: cells are placed by the channel count of that moment,
// and a later change would move them to other rows.
struct Module {
    std::string name = "test";
    uint16_t channels = 2;
    uint16_t restart = 0;
    uint16_t speed = 6;
    uint16_t bpm = 125;
    std::vector<uint8_t> orders = {0};
    // Any negative value means the real count. The overrides change the header field alone, not
    // the orders or patterns that follow it.
    int32_t songLengthOverride = -1;
    int32_t patternCountOverride = -1;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;

    // Sets a cell, growing the pattern as needed.
    void Set(size_t pattern, uint32_t row, uint32_t channel, Cell cell) {
        if (patterns.size() <= pattern) patterns.resize(pattern + 1);
        Pattern& p = patterns[pattern];
        // With 2 channels, row 3, channel 1 is cell 7. The channel must be below channels, or the
        // cell falls into a later row.
        size_t index = size_t(row) * channels + channel;
        if (p.cells.size() <= index) p.cells.resize(index + 1);
        p.cells[index] = cell;
    }

    std::vector<uint8_t> Build() const;
};

// A one-instrument module helper: instrument 1 with one 8-bit sample of the
// given values on every key.
Instrument SimpleInstrument(std::vector<int32_t> values, uint8_t loopKind = 1,
                            uint32_t loopStart = 0, uint32_t loopLength = 0);

// Keeps the low byte only, which lets Put16 and Put32 pass wider values and shift the rest down.
inline void Put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(uint8_t(v)); }
// Low byte first, as XM stores its numbers: 0x0104 becomes 04 01.
inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    Put8(out, v);
    Put8(out, v >> 8);
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

inline std::vector<uint8_t> Module::Build() const {
    std::vector<uint8_t> out;
    const std::string id = "Extended Module: ";
    out.insert(out.end(), id.begin(), id.end());
    // The name field is always 20 bytes, so a longer name is cut and a shorter one padded with
    // spaces.
    for (size_t i = 0; i < 20; ++i) Put8(out, i < name.size() ? uint8_t(name[i]) : ' ');
    Put8(out, 0x1A);
    for (size_t i = 0; i < 20; ++i) Put8(out, ' ');
    Put16(out, 0x0104);
    // The header size counts from this field itself: 4 bytes here, eight 16-bit fields and 256
    // orders make 276.
    Put32(out, 276);
    Put16(out, songLengthOverride >= 0 ? uint32_t(songLengthOverride) : uint32_t(orders.size()));
    Put16(out, restart);
    Put16(out, channels);
    Put16(out, patternCountOverride >= 0 ? uint32_t(patternCountOverride) : uint32_t(patterns.size()));
    Put16(out, uint32_t(instruments.size()));
    Put16(out, 1);  // linear frequency table
    Put16(out, speed);
    Put16(out, bpm);
    // The order table has a fixed size whatever the song length says; orders past 256 are dropped.
    for (size_t i = 0; i < 256; ++i) Put8(out, i < orders.size() ? orders[i] : 0);

    for (const Pattern& p : patterns) {
        std::vector<uint8_t> data = p.rawData;
        if (data.empty() && !p.omitData) {
            for (size_t c = 0; c < size_t(p.rows) * channels; ++c) {
                Cell cell = c < p.cells.size() ? p.cells[c] : Cell{};
                // A full cell is written as five plain bytes without a mask. That works because a
                // note of 1 to 97 leaves the top bit clear, and a set top bit is what marks a
                // mask.
                bool all = cell.note && cell.instrument && cell.volume && cell.effect && cell.param;
                if (all) {
                    for (uint8_t b : {cell.note, cell.instrument, cell.volume, cell.effect, cell.param})
                        Put8(data, b);
                    continue;
                }
                // Note 49 with instrument 1 gives 0x83, 49, 1. An empty cell still takes one byte,
                // 0x80, since the reader counts cells.
                uint8_t mask = 0x80 | (cell.note ? 1 : 0) | (cell.instrument ? 2 : 0) |
                               (cell.volume ? 4 : 0) | (cell.effect ? 8 : 0) | (cell.param ? 16 : 0);
                Put8(data, mask);
                if (cell.note) Put8(data, cell.note);
                if (cell.instrument) Put8(data, cell.instrument);
                if (cell.volume) Put8(data, cell.volume);
                if (cell.effect) Put8(data, cell.effect);
                if (cell.param) Put8(data, cell.param);
            }
        }
        // Pattern header length, this field included: 4 + 1 + 2 + 2 bytes.
        Put32(out, 9);
        Put8(out, 0);
        Put16(out, p.rows);
        Put16(out, p.omitData ? 0 : uint32_t(data.size()));
        if (!p.omitData) out.insert(out.end(), data.begin(), data.end());
    }

    for (const Instrument& inst : instruments) {
        const bool hasSamples = !inst.samples.empty();
        // The short header is 4 + 22 + 1 + 2 = 29 bytes. Samples add 234: the sample header size
        // (4), key map (96), two envelopes (96), 14 single bytes, fadeout (2) and 22 reserved
        // bytes.
        Put32(out, hasSamples ? 263 : 29);
        for (int i = 0; i < 22; ++i) Put8(out, 0);
        Put8(out, 0);
        Put16(out, uint32_t(inst.samples.size()));
        if (hasSamples) {
            // Size of each sample header written below; a field added there must be counted here.
            Put32(out, 40);
            for (uint8_t k : inst.keymap) Put8(out, k);
            for (const Envelope* e : {&inst.volume, &inst.panning}) {
                for (size_t i = 0; i < 12; ++i) {
                    Put16(out, i < e->points.size() ? e->points[i].first : 0);
                    Put16(out, i < e->points.size() ? e->points[i].second : 0);
                }
            }
            Put8(out, uint32_t(inst.volume.points.size()));
            Put8(out, uint32_t(inst.panning.points.size()));
            Put8(out, inst.volume.sustain);
            Put8(out, inst.volume.loopStart);
            Put8(out, inst.volume.loopEnd);
            Put8(out, inst.panning.sustain);
            Put8(out, inst.panning.loopStart);
            Put8(out, inst.panning.loopEnd);
            Put8(out, inst.volume.type);
            Put8(out, inst.panning.type);
            Put8(out, inst.vibratoType);
            Put8(out, inst.vibratoSweep);
            Put8(out, inst.vibratoDepth);
            Put8(out, inst.vibratoRate);
            Put16(out, inst.fadeout);
            for (int i = 0; i < 22; ++i) Put8(out, 0);
        }
        // All sample headers come before the first sample's data, so the data waits here and
        // follows in the same order.
        std::vector<std::vector<uint8_t>> datas;
        for (const Sample& s : inst.samples) {
            std::vector<uint8_t> data;
            int32_t previous = 0;
            for (int32_t v : s.values) {
                // Differences wrap to the sample's width: 100 then -100 gives -200, stored as byte
                // 56, and 100 + 56 wraps back to -100. Each sample starts again from 0.
                int32_t delta = v - previous;
                previous = v;
                if (s.sixteenBit) Put16(data, uint32_t(delta) & 0xFFFF);
                else Put8(data, uint32_t(delta) & 0xFF);
            }
            uint32_t unit = s.sixteenBit ? 2 : 1;
            uint32_t length = s.lengthBytesOverride >= 0 ? uint32_t(s.lengthBytesOverride) : uint32_t(data.size());
            Put32(out, length);
            // The file counts loops in bytes: a 16-bit loop starting at sample 10 is written as
            // 20.
            Put32(out, s.loopStart * unit);
            Put32(out, s.loopLength * unit);
            Put8(out, s.volume);
            Put8(out, uint8_t(s.finetune));
            // The loop kind fills the low bits and 0x10 marks 16-bit data, so a 16-bit ping-pong
            // sample has 0x12.
            Put8(out, s.loopKind | (s.sixteenBit ? 0x10 : 0));
            Put8(out, s.panning);
            Put8(out, uint8_t(s.relativeNote));
            Put8(out, 0);
            for (int i = 0; i < 22; ++i) Put8(out, 0);
            datas.push_back(std::move(data));
        }
        for (const auto& d : datas) out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

inline Instrument SimpleInstrument(std::vector<int32_t> values, uint8_t loopKind, uint32_t loopStart,
                                   uint32_t loopLength) {
    Instrument inst;
    Sample s;
    s.values = std::move(values);
    s.loopKind = loopKind;
    s.loopStart = loopStart;
    // A loop without a length runs from loopStart to the end: 64 values from 16 loop over 48. The
    // count comes from s.values because the parameter has been moved from. loopStart must not
    // exceed it, or the subtraction wraps.
    s.loopLength = loopKind && loopLength == 0 ? uint32_t(s.values.size()) - loopStart : loopLength;
    inst.samples.push_back(s);
    return inst;
}

}  // namespace xm
