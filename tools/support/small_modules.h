// Small modules made by the XM writer: the golden trace's, the benchmarks'
// loads and the fuzzer's seed corpus.
#pragma once

#include <cmath>

#include "tools/support/xm_file.h"

namespace xm {

// Instrument 1: an 8-bit forward-looped tone with volume and panning
// envelopes (sustain and loop), auto-vibrato and fade-out. Instrument 2: a
// 16-bit ping-pong tone. Instrument 3: no samples.
inline std::vector<Instrument> TestInstruments() {
    Instrument lead;
    Sample a;
    for (int i = 0; i < 256; ++i) a.values.push_back(int32_t(std::lround(100 * std::sin(i * 3.14159265 / 16))));
    a.loopKind = 1;
    a.loopStart = 64;
    a.loopLength = 192;
    a.volume = 48;
    a.panning = 96;
    a.finetune = 12;
    lead.samples.push_back(a);
    lead.volume.points = {{0, 0}, {4, 64}, {10, 40}, {20, 48}, {30, 10}};
    lead.volume.type = 1 | 2 | 4;
    lead.volume.sustain = 2;
    lead.volume.loopStart = 2;
    lead.volume.loopEnd = 3;
    lead.panning.points = {{0, 32}, {8, 60}, {16, 4}};
    lead.panning.type = 1 | 4;
    lead.panning.loopStart = 0;
    lead.panning.loopEnd = 2;
    lead.vibratoType = 0;
    lead.vibratoSweep = 12;
    lead.vibratoDepth = 6;
    lead.vibratoRate = 20;
    lead.fadeout = 1500;

    Instrument bass;
    Sample b;
    b.sixteenBit = true;
    for (int i = 0; i < 300; ++i) b.values.push_back(int32_t(std::lround(20000 * std::sin(i * 3.14159265 / 75))));
    b.loopKind = 2;
    b.loopStart = 20;
    b.loopLength = 200;
    b.relativeNote = -12;
    b.volume = 64;
    b.panning = 160;
    bass.samples.push_back(b);
    Sample c;  // a second sample on the upper keys
    for (int i = 0; i < 500; ++i) c.values.push_back((i * 7) % 200 - 100);
    c.volume = 30;
    bass.samples.push_back(c);
    for (int k = 60; k < 96; ++k) bass.keymap[k] = 1;

    return {lead, bass, Instrument{}};
}

// Four channels, three patterns: every command the player supports.
inline Module EveryCommand() {
    Module m;
    m.name = "every command";
    m.channels = 4;
    m.speed = 4;
    m.bpm = 125;
    m.restart = 1;
    m.instruments = TestInstruments();
    for (int p = 0; p < 3; ++p) m.patterns.push_back(Pattern{32, {}, false, {}});
    m.orders = {0, 1, 2, 1};
    auto set = [&](int p, int row, int ch, Cell c) { m.Set(size_t(p), uint32_t(row), uint32_t(ch), c); };
    // Pattern 0: notes, arpeggio, portamentos, vibrato, tremolo, slides.
    set(0, 0, 0, {49, 1, 0, 0x00, 0x47});
    set(0, 0, 1, {25, 2, 0x30, 0x08, 0x20});
    set(0, 0, 2, {61, 2, 0, 0x07, 0x46});
    set(0, 0, 3, {37, 1, 0xC8, 0x0F, 0x03});
    set(0, 1, 0, {0, 0, 0, 0x00, 0x00});
    set(0, 2, 0, {0, 0, 0, 0x01, 0x08});
    set(0, 3, 0, {0, 0, 0, 0x01, 0x00});
    set(0, 4, 0, {0, 0, 0, 0x02, 0x10});
    set(0, 4, 1, {32, 0, 0, 0x03, 0x10});
    set(0, 5, 1, {0, 0, 0xF0, 0, 0});
    set(0, 6, 1, {0, 0, 0, 0x05, 0x02});
    set(0, 6, 2, {0, 0, 0, 0x04, 0x6A});
    set(0, 7, 2, {0, 0, 0xB3, 0, 0});
    set(0, 8, 2, {0, 0, 0, 0x06, 0x20});
    set(0, 8, 3, {0, 0, 0x64, 0x0A, 0x00});
    set(0, 9, 3, {0, 0, 0x72, 0, 0});
    set(0, 10, 3, {0, 0, 0x83, 0x0E, 0xA2});
    set(0, 11, 3, {0, 0, 0x94, 0x0E, 0xB1});
    set(0, 12, 0, {97, 0, 0, 0, 0});
    set(0, 12, 1, {0, 0, 0, 0x0C, 0x50});
    set(0, 13, 1, {0, 0, 0, 0x10, 0x30});
    set(0, 14, 0, {50, 1, 0, 0x09, 0x01});
    set(0, 15, 0, {0, 0, 0, 0x09, 0x00});
    set(0, 16, 0, {0, 0, 0, 0x21, 0x13});
    set(0, 17, 0, {0, 0, 0, 0x21, 0x24});
    set(0, 18, 0, {0, 0, 0, 0x0E, 0x13});
    set(0, 19, 0, {0, 0, 0, 0x0E, 0x25});
    set(0, 20, 2, {70, 2, 0, 0x0E, 0xD2});
    set(0, 21, 2, {0, 3, 0, 0, 0});
    set(0, 22, 2, {72, 0, 0, 0x0B, 0x01});
    set(0, 23, 3, {0, 0, 0, 0x0F, 0x05});
    set(0, 23, 1, {0, 0, 0, 0x0F, 0x00});  // overridden by channel 3
    set(0, 24, 0, {0, 0, 0, 0x0D, 0x04});
    // Pattern 1: speed and global volume, two breaks in one row.
    set(1, 0, 0, {49, 1, 0x40, 0x10, 0x50});
    set(1, 0, 1, {25, 2, 0, 0x0F, 0x02});
    set(1, 1, 2, {97, 0, 0, 0, 0});
    set(1, 2, 3, {51, 4, 0, 0, 0});
    set(1, 3, 0, {0, 0, 0, 0x10, 0x20});
    set(1, 5, 0, {0, 0, 0, 0x0D, 0x02});
    set(1, 5, 2, {0, 0, 0, 0x0D, 0x1F});
    // Pattern 2: sample offset past the end, note delay beyond the row,
    // key-off with a released envelope.
    set(2, 0, 0, {49, 1, 0, 0x09, 0x05});
    set(2, 0, 1, {49, 2, 0, 0x0E, 0xD9});
    set(2, 1, 0, {49, 1, 0, 0, 0});
    set(2, 4, 0, {97, 0, 0, 0, 0});
    set(2, 31, 3, {0, 0, 0, 0x0D, 0x00});
    return m;
}

// N channels of looped tones changing every row: the benchmark's load.
inline Module Busy(uint16_t channels) {
    Module m;
    m.name = "busy";
    m.channels = channels;
    m.instruments = TestInstruments();
    m.patterns.push_back(Pattern{64, {}, false, {}});
    for (uint32_t row = 0; row < 64; row += 2) {
        for (uint16_t ch = 0; ch < channels; ++ch)
            m.Set(0, row, ch, {uint8_t(25 + (row + ch * 5) % 48), uint8_t(1 + (ch % 2)), 0, 0x04, 0x24});
    }
    return m;
}

}  // namespace xm
