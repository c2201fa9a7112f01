// XM layout: module header, patterns (header, packed cells), then per
// instrument its header, its sample headers and their delta-coded data.
#include "tools/support/xm_file.h"

namespace xm {
namespace {

constexpr uint16_t FormatVersion = 0x0104;
constexpr uint32_t ModuleHeaderSize = 276;  // counted from offset 60
constexpr uint32_t PatternHeaderSize = 9;
constexpr uint32_t InstrumentHeaderSize = 263;
constexpr uint32_t EmptyInstrumentHeaderSize = 29;  // an instrument without samples stops after the count
constexpr uint32_t SampleHeaderSize = 40;
constexpr size_t EnvelopePoints = 12;
constexpr uint8_t SixteenBitSample = 0x10;  // in the sample's type byte

struct Out {
    std::vector<uint8_t>& bytes;
    void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void U16(uint32_t v) { U8(v), U8(v >> 8); }
    void U32(uint32_t v) { U16(v), U16(v >> 16); }
    // text cut or padded to width bytes
    void Text(const std::string& text, size_t width, char pad) {
        for (size_t i = 0; i < width; ++i) U8(i < text.size() ? uint8_t(text[i]) : uint8_t(pad));
    }
    void Zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
};

void WriteHeader(Out& out, const Module& m) {
    out.Text("Extended Module: ", 17, ' ');
    out.Text(m.name, 20, ' ');
    out.U8(0x1A);
    out.Text(m.tracker, 20, ' ');
    out.U16(FormatVersion);
    out.U32(ModuleHeaderSize);
    out.U16(m.songLengthOverride >= 0 ? uint32_t(m.songLengthOverride) : uint32_t(m.orders.size()));
    out.U16(m.restart);
    out.U16(m.channels);
    out.U16(m.patternCountOverride >= 0 ? uint32_t(m.patternCountOverride) : uint32_t(m.patterns.size()));
    out.U16(uint32_t(m.instruments.size()));
    out.U16(m.linearFrequencies ? 1 : 0);
    out.U16(m.speed);
    out.U16(m.bpm);
    for (size_t i = 0; i < 256; ++i) out.U8(i < m.orders.size() ? m.orders[i] : 0);
}

void WritePattern(Out& out, const Pattern& p, uint16_t channels) {
    const std::vector<uint8_t> data = PackedData(p, channels);
    out.U32(PatternHeaderSize);
    out.U8(0);  // packing type
    out.U16(p.rows);
    out.U16(uint32_t(data.size()));
    out.bytes.insert(out.bytes.end(), data.begin(), data.end());
}

void WriteEnvelopePoints(Out& out, const Envelope& e) {
    for (size_t i = 0; i < EnvelopePoints; ++i) {
        out.U16(i < e.points.size() ? e.points[i].first : 0);
        out.U16(i < e.points.size() ? e.points[i].second : 0);
    }
}

// The part of the instrument header that only an instrument with samples has.
void WriteSampleMap(Out& out, const Instrument& inst) {
    out.U32(SampleHeaderSize);
    for (uint8_t k : inst.keymap) out.U8(k);
    WriteEnvelopePoints(out, inst.volume);
    WriteEnvelopePoints(out, inst.panning);
    out.U8(uint32_t(inst.volume.points.size()));
    out.U8(uint32_t(inst.panning.points.size()));
    for (const Envelope* e : {&inst.volume, &inst.panning}) {
        out.U8(e->sustain);
        out.U8(e->loopStart);
        out.U8(e->loopEnd);
    }
    out.U8(inst.volume.type);
    out.U8(inst.panning.type);
    out.U8(inst.vibratoType);
    out.U8(inst.vibratoSweep);
    out.U8(inst.vibratoDepth);
    out.U8(inst.vibratoRate);
    out.U16(inst.fadeout);
    out.Zeros(22);  // reserved
}

// Each value as its difference from the one before, the first from 0.
std::vector<uint8_t> DeltaData(const Sample& s) {
    std::vector<uint8_t> data;
    Out out{data};
    int32_t previous = 0;
    for (int32_t v : s.values) {
        const uint32_t delta = uint32_t(v - previous);
        previous = v;
        if (s.sixteenBit) out.U16(delta & 0xFFFF);
        else out.U8(delta & 0xFF);
    }
    return data;
}

void WriteInstrument(Out& out, const Instrument& inst) {
    const bool hasSamples = !inst.samples.empty();
    out.U32(hasSamples ? InstrumentHeaderSize : EmptyInstrumentHeaderSize);
    out.Text(inst.name, 22, '\0');
    out.U8(0);  // type
    out.U16(uint32_t(inst.samples.size()));
    if (hasSamples) WriteSampleMap(out, inst);
    // Every sample's header, then every sample's data.
    std::vector<std::vector<uint8_t>> datas;
    for (const Sample& s : inst.samples) {
        datas.push_back(DeltaData(s));
        const uint32_t unit = s.sixteenBit ? 2 : 1;
        out.U32(s.lengthBytesOverride >= 0 ? uint32_t(s.lengthBytesOverride) : uint32_t(datas.back().size()));
        out.U32(s.loopStart * unit);
        out.U32(s.loopLength * unit);
        out.U8(s.volume);
        out.U8(uint8_t(s.finetune));
        out.U8(s.loopKind | (s.sixteenBit ? SixteenBitSample : 0));
        out.U8(s.panning);
        out.U8(uint8_t(s.relativeNote));
        out.U8(0);  // reserved
        out.Text(s.name, 22, '\0');
    }
    for (const auto& d : datas) out.bytes.insert(out.bytes.end(), d.begin(), d.end());
}

}  // namespace

std::vector<uint8_t> PackedData(const Pattern& p, uint16_t channels) {
    std::vector<uint8_t> data;
    if (p.omitData) return data;
    if (!p.rawData.empty()) return p.rawData;
    Out out{data};
    for (size_t c = 0; c < size_t(p.rows) * channels; ++c) {
        const Cell cell = c < p.cells.size() ? p.cells[c] : Cell{};
        const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
        uint8_t mask = 0;
        for (int i = 0; i < 5; ++i)
            if (fields[i]) mask |= uint8_t(1 << i);
        if (mask == 0x1F) {
            for (uint8_t f : fields) out.U8(f);
            continue;
        }
        out.U8(0x80 | mask);
        for (int i = 0; i < 5; ++i)
            if (mask & (1 << i)) out.U8(fields[i]);
    }
    return data;
}

std::vector<uint8_t> Module::Build() const {
    std::vector<uint8_t> image;
    Out out{image};
    WriteHeader(out, *this);
    for (const Pattern& p : patterns) WritePattern(out, p, channels);
    for (const Instrument& inst : instruments) WriteInstrument(out, inst);
    return image;
}

Instrument SimpleInstrument(std::vector<int32_t> values, uint8_t loopKind, uint32_t loopStart, uint32_t loopLength) {
    Instrument inst;
    Sample s;
    s.values = std::move(values);
    s.loopKind = loopKind;
    s.loopStart = loopStart;
    s.loopLength = loopKind && loopLength == 0 ? uint32_t(s.values.size()) - loopStart : loopLength;
    inst.samples.push_back(s);
    return inst;
}

}  // namespace xm
