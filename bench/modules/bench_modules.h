// Modules made for timing the mixer against other players: 8, 16 or 32
// channels of 8- and 16-bit samples, forward and ping-pong loops, one-shots,
// volume envelopes and slides that fade voices to silence, and pitches
// above and below one source frame per output frame.
#pragma once

#include <cmath>
#include <cstdint>

#include "tools/support/xm_file.h"

namespace benchmod {

constexpr double Pi = 3.14159265358979;

// A fixed-seed generator: the same module on every machine.
struct Lcg {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

inline xm::Instrument OnEveryKey(xm::Sample sample) {
    xm::Instrument inst;
    inst.samples.push_back(std::move(sample));
    return inst;
}

// 1: 8-bit forward-looped square-ish tone. 2: 16-bit ping-pong saw.
// 3: 8-bit noise burst, no loop. 4: 16-bit decaying tone, no loop, with a
// volume envelope that ends at 0. 5: 16-bit looped pad whose envelope
// sustains and whose fade-out silences it after key-off.
inline std::vector<xm::Instrument> Instruments() {
    std::vector<xm::Instrument> out;
    Lcg noise{12345};

    xm::Sample lead;
    for (int i = 0; i < 64; ++i) lead.values.push_back(int32_t(std::lround(90 * std::sin(i * 2 * Pi / 64) + 20 * std::sin(i * 6 * Pi / 64))));
    lead.loopKind = 1;
    lead.loopLength = 64;
    lead.volume = 40;
    out.push_back(OnEveryKey(lead));

    xm::Sample saw;
    saw.sixteenBit = true;
    for (int i = 0; i < 2000; ++i) saw.values.push_back((i * 29) % 40000 - 20000);
    saw.loopKind = 2;
    saw.loopStart = 300;
    saw.loopLength = 1500;
    saw.volume = 48;
    saw.relativeNote = 12;
    out.push_back(OnEveryKey(saw));

    xm::Sample hit;
    for (int i = 0; i < 3000; ++i)
        hit.values.push_back(int32_t(noise.Below(200)) * (3000 - i) / 3000 - 100 * (3000 - i) / 3000);
    hit.volume = 56;
    hit.relativeNote = 24;
    out.push_back(OnEveryKey(hit));

    xm::Sample bell;
    bell.sixteenBit = true;
    for (int i = 0; i < 8192; ++i)
        bell.values.push_back(int32_t(std::lround(24000 * std::exp(-i / 3000.0) * std::sin(i * 2 * Pi / 37))));
    bell.volume = 64;
    xm::Instrument bellInst = OnEveryKey(bell);
    bellInst.volume.points = {{0, 64}, {6, 48}, {30, 12}, {48, 0}};
    bellInst.volume.type = 1;
    out.push_back(bellInst);

    xm::Sample pad;
    pad.sixteenBit = true;
    for (int i = 0; i < 4096; ++i)
        pad.values.push_back(int32_t(std::lround(12000 * std::sin(i * 2 * Pi / 128) + 6000 * std::sin(i * 2 * Pi / 91))));
    pad.loopKind = 1;
    pad.loopStart = 1024;
    pad.loopLength = 2816;
    pad.volume = 44;
    xm::Instrument padInst = OnEveryKey(pad);
    padInst.volume.points = {{0, 0}, {10, 64}, {40, 40}};
    padInst.volume.type = 1 | 2;
    padInst.volume.sustain = 2;
    padInst.fadeout = 2000;
    padInst.vibratoDepth = 4;
    padInst.vibratoRate = 16;
    out.push_back(padInst);
    return out;
}

// Four patterns of 64 rows played as 0 1 2 3 1 2 3 0: every channel plays
// one instrument (channel number modulo 5), a note every few rows, with
// slides down to 0, key-offs and set volumes between.
inline xm::Module Make(uint16_t channels) {
    xm::Module m;
    m.name = "bench";
    m.channels = channels;
    m.speed = 5;
    m.bpm = 140;
    m.orders = {0, 1, 2, 3, 1, 2, 3, 0};
    m.instruments = Instruments();
    Lcg rng{uint32_t(channels) * 7919u};
    for (size_t p = 0; p < 4; ++p) {
        m.patterns.push_back(xm::Pattern{64, {}, false, {}});
        for (uint16_t ch = 0; ch < channels; ++ch) {
            const uint8_t instrument = uint8_t(1 + ch % 5);
            const uint32_t every = 2 + (ch + p) % 4;
            for (uint32_t row = ch % 3; row < 64; row += every) {
                xm::Cell cell;
                switch (rng.Below(8)) {
                    case 0:  // a rest: the voice fades to silence
                        cell.effect = 0x0A;
                        cell.param = 0x0F;
                        break;
                    case 1:
                        cell.note = 97;
                        break;
                    default:
                        cell.note = uint8_t(13 + rng.Below(60));
                        cell.instrument = instrument;
                        if (rng.Below(3) == 0) cell.volume = uint8_t(0x10 + 16 + rng.Below(48));
                        if (rng.Below(4) == 0) {
                            cell.effect = 0x0A;
                            cell.param = uint8_t(1 + rng.Below(8));
                        } else if (rng.Below(4) == 0) {
                            cell.effect = 0x04;
                            cell.param = 0x36;
                        }
                }
                m.Set(p, row, ch, cell);
            }
        }
    }
    return m;
}

}  // namespace benchmod
