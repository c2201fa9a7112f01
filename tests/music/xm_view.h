// A small bounded reader of XM images for the tests: header fields, the
// unpacked pattern cells and the instrument and sample headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns the bytes of an XM image into plain structures that tests can walk. ParseXm goes through
// the image once, front to back: module header, patterns, then instruments, each block's sizes
// giving the start of the next. It stops at the first fault with ok false and a reason in error,
// keeping what it had read so far, so callers must check ok before using the rest.
struct XmCell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct XmSample {
    uint32_t length = 0, loopStart = 0, loopLength = 0;
    uint8_t type = 0;
    size_t data = 0;  // offset of its delta-coded data in the image
};

struct XmInstrument {
    uint16_t sampleCount = 0;
    std::vector<XmSample> samples;
};

struct XmView {
    bool ok = false;
    std::string error;
    size_t end = 0;  // offset just after the last instrument's sample data
    std::vector<std::vector<XmCell>> patterns;  // rows x channels cells each
    std::vector<int> patternRows;
    std::vector<XmInstrument> instruments;
};

// Reads little-endian, so the bytes 04 01 give 0x0104. Bytes past the end count as zero, and width
// may be at most 4.
inline uint32_t XmRead(const std::vector<uint8_t>& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= (at + i < b.size() ? uint32_t{b[at + i]} : 0u) << (8 * i);
    return v;
}

inline XmView ParseXm(const std::vector<uint8_t>& b) {
    XmView x;
    auto fail = [&](const char* why) {
        x.error = why;
        return x;
    };
    if (b.size() < 336) return fail("shorter than the module header");
    const uint32_t channels = XmRead(b, 68, 2), patterns = XmRead(b, 70, 2), instruments = XmRead(b, 72, 2);
    // The header size counts from offset 60, where it is stored: a size of 276 puts the first
    // pattern at 336.
    size_t at = 60 + XmRead(b, 60, 4);
    for (uint32_t p = 0; p < patterns; ++p) {
        if (at + 9 > b.size()) return fail("pattern header past the end");
        const uint32_t rows = XmRead(b, at + 5, 2), size = XmRead(b, at + 7, 2);
        size_t pos = at + XmRead(b, at, 4);
        const size_t stop = pos + size;
        if (stop > b.size()) return fail("pattern data past the end");
        std::vector<XmCell> cells(rows * channels);
        for (XmCell& c : cells) {
            // A pattern without data is an empty one: its cells are still stored, all zero.
            if (size == 0) break;
            if (pos >= stop) return fail("pattern data ends before its cells");
            uint8_t mask = 0x1F;
            // With the top bit set, the byte is a mask of the fields that follow: 0x83 means note
            // and instrument only. Otherwise it is the note itself and all five fields follow, so
            // pos stays put.
            if (b[pos] & 0x80) mask = b[pos++] & 0x1F;
            uint8_t* f[5] = {&c.note, &c.instrument, &c.volume, &c.effect, &c.param};
            for (int i = 0; i < 5; ++i)
                if (mask & (1 << i)) {
                    if (pos >= stop) return fail("cell past its pattern's data");
                    *f[i] = b[pos++];
                }
        }
        if (pos != stop) return fail("pattern data longer than its cells");
        x.patterns.push_back(cells);
        x.patternRows.push_back(static_cast<int>(rows));
        at = stop;
    }
    for (uint32_t i = 0; i < instruments; ++i) {
        if (at + 29 > b.size()) return fail("instrument header past the end");
        XmInstrument ins;
        ins.sampleCount = static_cast<uint16_t>(XmRead(b, at + 27, 2));
        const uint32_t headerSize = XmRead(b, at, 4);
        const uint32_t sampleHeaderSize = ins.sampleCount ? XmRead(b, at + 29, 4) : 0;
        size_t sh = at + headerSize;
        // All of an instrument's sample headers come first, then the data of its samples in the
        // same order.
        size_t data = sh + ins.sampleCount * size_t{sampleHeaderSize};
        for (uint16_t s = 0; s < ins.sampleCount; ++s, sh += sampleHeaderSize) {
            if (sh + 40 > b.size()) return fail("sample header past the end");
            XmSample smp{XmRead(b, sh, 4), XmRead(b, sh + 4, 4), XmRead(b, sh + 8, 4), b[sh + 14], data};
            ins.samples.push_back(smp);
            data += smp.length;
        }
        // Checking once is enough, as data only grows over the samples.
        if (data > b.size()) return fail("sample data past the end");
        x.instruments.push_back(ins);
        at = data;
    }
    x.end = at;
    x.ok = true;
    return x;
}
