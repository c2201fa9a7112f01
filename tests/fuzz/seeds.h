// The fuzzer's seed inputs: small modules made by the XM writer, each in
// every output kind (the settings byte), between them covering every
// command, both loop kinds, envelopes, 8- and 16-bit samples and odd sizes.
// vexmoor-fuzz-corpus writes them for a fuzzing run; the files in
// tests/fuzz/corpus/ are older fixed seeds, also rendered by the fingerprint.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/fuzz/load_and_play.h"
#include "tools/support/small_modules.h"

namespace fuzz {

using Seed = std::pair<std::string, std::vector<uint8_t>>;

namespace seeds {

// Odd lengths and loops: one-sample and odd loops, a loop reaching past the
// end, a single sample, an empty sample; the lowest and highest notes.
inline xm::Module OddSizes() {
    xm::Module m;
    m.name = "odd sizes";
    m.channels = 5;
    m.speed = 3;
    xm::Instrument odd8 = xm::SimpleInstrument({}, 1, 3, 31);
    for (int i = 0; i < 37; ++i) odd8.samples[0].values.push_back((i * 29) % 255 - 127);
    xm::Instrument odd16;
    xm::Sample s16;
    s16.sixteenBit = true;
    for (int i = 0; i < 33; ++i) s16.values.push_back((i * 4099) % 65535 - 32767);
    s16.loopKind = 2;
    s16.loopStart = 1;
    s16.loopLength = 1;
    odd16.samples.push_back(s16);
    xm::Instrument pastEnd = xm::SimpleInstrument({5, -9, 13, -17, 21, -25, 29}, 1, 4, 100);
    xm::Instrument single = xm::SimpleInstrument({100}, 0);
    xm::Instrument empty = xm::SimpleInstrument({}, 0);
    xm::Instrument pingPong16 = odd16;
    pingPong16.samples[0].loopStart = 5;
    pingPong16.samples[0].loopLength = 27;
    m.instruments = {odd8, odd16, pastEnd, single, empty, pingPong16};
    m.patterns.push_back(xm::Pattern{17, {}, false, {}});
    for (uint32_t row = 0; row < 17; row += 4) {
        m.Set(0, row, 0, {uint8_t(1 + row * 5), 1, 0, 0, 0});
        m.Set(0, row, 1, {uint8_t(96 - row * 5), 2, 0x50, 0, 0});
        m.Set(0, row, 2, {uint8_t(40 + row), 3, 0, 0x09, 0x01});
        m.Set(0, row, 3, {uint8_t(60 - row), uint8_t(4 + row % 2), 0, 0, 0});
        m.Set(0, row + 1, 4, {uint8_t(20 + row * 4), 6, 0, 0x03, 0x40});
    }
    return m;
}

// Envelopes of every shape: one point, sustain only, a loop of one point,
// twelve points, points out of order; a fade-out from a key-off.
inline xm::Module Envelopes() {
    xm::Module m;
    m.name = "envelopes";
    m.channels = 4;
    m.speed = 2;
    std::vector<int32_t> tone;
    for (int i = 0; i < 64; ++i) tone.push_back(i < 32 ? 90 : -90);
    std::vector<xm::Instrument> list;
    for (int shape = 0; shape < 5; ++shape) {
        xm::Instrument inst = xm::SimpleInstrument(tone, 1);
        xm::Envelope& v = inst.volume;
        xm::Envelope& p = inst.panning;
        switch (shape) {
        case 0:
            v.points = {{0, 40}};
            v.type = 1;
            p.points = {{0, 0}, {3, 64}};
            p.type = 1 | 2;
            p.sustain = 1;
            break;
        case 1:
            v.points = {{0, 64}, {5, 20}, {9, 50}};
            v.type = 1 | 2;
            v.sustain = 1;
            inst.fadeout = 0xFFF;
            break;
        case 2:
            v.points = {{0, 10}, {2, 64}, {6, 0}};
            v.type = 1 | 4;
            v.loopStart = 1;
            v.loopEnd = 1;
            break;
        case 3:
            for (uint16_t i = 0; i < 12; ++i) {
                v.points.push_back({uint16_t(i * 3), uint16_t((i * 23) % 65)});
                p.points.push_back({uint16_t(i * 2), uint16_t((i * 37) % 65)});
            }
            v.type = p.type = 1 | 2 | 4;
            v.sustain = 11;
            v.loopStart = 3;
            v.loopEnd = 9;
            p.loopStart = 0;
            p.loopEnd = 11;
            inst.vibratoType = 3;
            inst.vibratoSweep = 0;
            inst.vibratoDepth = 15;
            inst.vibratoRate = 63;
            break;
        default:
            v.points = {{10, 64}, {4, 30}, {0xFFFF, 0xFFFF}};
            v.type = 1 | 2 | 4;
            v.sustain = 7;
            v.loopStart = 2;
            v.loopEnd = 0;
            inst.fadeout = 1;
            break;
        }
        list.push_back(inst);
    }
    m.instruments = list;
    m.patterns.push_back(xm::Pattern{24, {}, false, {}});
    for (uint32_t ch = 0; ch < 4; ++ch) {
        m.Set(0, 0, ch, {uint8_t(37 + ch * 12), uint8_t(1 + ch), 0, 0, 0});
        m.Set(0, 6, ch, {97, 0, 0, 0, 0});
        m.Set(0, 12, ch, {uint8_t(49 + ch), uint8_t(5 - ch % 2), 0, 0x14, 0x02});
        m.Set(0, 18, ch, {0, 0, 0, 0x15, uint8_t(ch * 3)});
    }
    return m;
}

// Tempo at both ends, pattern loops and delays, a one-row pattern.
inline xm::Module Tempo() {
    xm::Module m;
    m.name = "tempo";
    m.channels = 2;
    m.speed = 1;
    m.bpm = 255;
    m.instruments = {xm::SimpleInstrument({60, -60, 30, -30}, 2)};
    m.patterns.push_back(xm::Pattern{8, {}, false, {}});
    m.patterns.push_back(xm::Pattern{1, {}, false, {}});
    m.orders = {0, 1, 0};
    m.Set(0, 0, 0, {49, 1, 0, 0x0E, 0x60});
    m.Set(0, 2, 0, {51, 1, 0, 0x0E, 0x62});
    m.Set(0, 3, 1, {61, 1, 0, 0x0E, 0xE2});
    m.Set(0, 5, 1, {0, 0, 0, 0x0F, 0x20});
    m.Set(0, 6, 0, {0, 0, 0, 0x0F, 0x1F});
    m.Set(1, 0, 0, {25, 1, 0, 0x0B, 0x00});
    return m;
}

}  // namespace seeds

// Every module in each of the four output kinds, the rates and
// amplifications taken in turn, and once more with the plain mixing loops.
inline std::vector<Seed> SeedInputs() {
    xm::Module tiny;
    tiny.channels = 1;
    tiny.patterns.push_back(xm::Pattern{2, {}, false, {}});
    tiny.Set(0, 0, 0, {49, 1, 0x40, 0x0E, 0xD1});
    tiny.instruments.push_back(xm::SimpleInstrument({1, -1, 2, -2}, 2, 0, 4));
    xm::Module empty;
    empty.channels = 3;
    empty.patterns.push_back(xm::Pattern{1, {}, true, {}});
    const std::vector<std::pair<std::string, xm::Module>> modules = {
        {"every_command", xm::EveryCommand()}, {"busy4", xm::Busy(4)},
        {"busy32", xm::Busy(32)},              {"tiny_pingpong", tiny},
        {"empty_pattern", empty},              {"odd_sizes", seeds::OddSizes()},
        {"envelopes", seeds::Envelopes()},     {"tempo", seeds::Tempo()},
    };
    std::vector<Seed> out;
    uint8_t turn = 0;
    for (const auto& [name, module] : modules) {
        const std::vector<uint8_t> bytes = module.Build();
        for (uint8_t kind = 0; kind < 8; ++kind, ++turn) {
            std::vector<uint8_t> seed = bytes;
            const bool plain = kind >= 4;
            seed[SettingsOffset] =
                SettingsByte(kind & 1, kind & 2, uint8_t(turn + kind), uint8_t(turn / 4), plain);
            static const char* const kinds[] = {"mono16", "stereo16", "mono8", "stereo8"};
            out.push_back({name + "_" + kinds[kind & 3] + (plain ? "_plain" : "") + ".xm", std::move(seed)});
        }
    }
    return out;
}

}  // namespace fuzz
