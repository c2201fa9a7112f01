// XM layout: module header, patterns (packed cells), then per instrument its
// header, sample headers and delta-coded 8-bit sample data.
#include <cstdio>

#include "tools/compose/xm_writer.h"

namespace compose {

namespace {

// The size field counts itself: 4 bytes, eight 16-bit fields and the 256-byte order table make 4 +
// 16 + 256 = 276.
constexpr uint32_t ModuleHeaderSize = 276;  // counted from offset 60
constexpr uint32_t PatternHeaderSize = 9;
// Covers everything up to the sample header, including the zeros that pad the end. The short form
// below is size 4, name 22, type 1 and sample count 2, together 29.
constexpr uint32_t InstrumentHeaderSize = 263;
constexpr uint32_t EmptyInstrumentHeaderSize = 29;
constexpr uint32_t SampleHeaderSize = 40;

// Appends little-endian fields to a vector it does not own. It refers to the vector itself, not to
// its storage, so the bytes may move as they grow while an Out is in use.
struct Out {
    std::vector<uint8_t>& bytes;
    void U8(int v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) { U8(v & 0xFF), U8((v >> 8) & 0xFF); }
    void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
    // Writes exactly width bytes, cutting a longer text and padding a shorter one, which keeps the
    // fields behind it at their offsets.
    void Text(const std::string& s, size_t width, char pad) {
        for (size_t i = 0; i < width; ++i) U8(i < s.size() ? s[i] : pad);
    }
};

// Cells with all five fields go out plain, the rest behind a mask byte.
std::vector<uint8_t> PackPattern(const Pattern& p) {
    std::vector<uint8_t> bytes;
    Out out{bytes};
    for (const Cell& c : p.cells) {
        const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
        int mask = 0;
        for (int i = 0; i < 5; ++i)
            if (fields[i]) mask |= 1 << i;
        // Plain takes 5 bytes where a mask would make it 6. A reader tells the two forms apart by
        // bit 7 of the first byte, so a note must stay below 0x80.
        if (mask == 0x1F) {
            for (uint8_t f : fields) out.U8(f);
            continue;
        }
        // Note 49 with instrument 1 and nothing else gives mask 3 and the bytes 0x83, 49, 1. An
        // empty cell is the single byte 0x80.
        out.U8(0x80 | mask);
        for (int i = 0; i < 5; ++i)
            if (mask & (1 << i)) out.U8(fields[i]);
    }
    return bytes;
}

// The file has room for 12 points, 48 bytes, whatever the envelope uses; the count byte written
// later says how many are real.
void WriteEnvelopePoints(Out& out, const Envelope& env) {
    for (size_t i = 0; i < 12; ++i) {
        out.U16(i < env.points.size() ? static_cast<uint32_t>(env.points[i].x) : 0);
        out.U16(i < env.points.size() ? static_cast<uint32_t>(env.points[i].y) : 0);
    }
}

// Bit 0 switches the envelope on, bit 1 the sustain point, bit 2 the loop. Sustain at point 0
// without a loop gives 3, since only a negative index means none.
int EnvelopeType(const Envelope& env) {
    if (env.points.empty()) return 0;
    return 1 | (env.sustain >= 0 ? 2 : 0) | (env.loopStart >= 0 ? 4 : 0);
}

// Assemble runs this before WriteInstrument, which writes at most 12 points and checks nothing
// itself.
bool CheckEnvelope(const Instrument& ins, const Envelope& env, std::string& error) {
    const int n = static_cast<int>(env.points.size());
    if (n > 12) return error = ins.name + ": more than 12 envelope points", false;
    for (int i = 0; i < n; ++i)
        if ((i == 0 && env.points[0].x != 0) || (i > 0 && env.points[i].x <= env.points[i - 1].x) ||
            env.points[i].x > 324 || env.points[i].y < 0 || env.points[i].y > 64)
            return error = ins.name + ": envelope points must rise from 0 to at most 324, values 0..64", false;
    // Negative indices mean none and pass. With no points n is 0, so even index 0 is refused, and
    // a loop start of 2 with an end of -1 fails the last test.
    if (env.sustain >= n || env.loopEnd >= n || env.loopStart > env.loopEnd)
        return error = ins.name + ": envelope sustain or loop beyond its points", false;
    return true;
}

void WriteInstrument(Out& out, const Instrument& ins, const SynthSample* sample) {
    if (!sample) {
        out.U32(EmptyInstrumentHeaderSize);
        out.Text(ins.name, 22, ' ');
        out.U8(0);
        out.U16(0);
        return;
    }
    const size_t start = out.bytes.size();
    out.U32(InstrumentHeaderSize);
    out.Text(ins.name, 22, ' ');
    out.U8(0);
    out.U16(1);
    out.U32(SampleHeaderSize);
    // The table that maps notes to samples: all 96 use sample 0, the only one an instrument gets
    // here.
    for (int i = 0; i < 96; ++i) out.U8(0);
    WriteEnvelopePoints(out, ins.volumeEnvelope);
    WriteEnvelopePoints(out, ins.panningEnvelope);
    const Envelope& v = ins.volumeEnvelope;
    const Envelope& p = ins.panningEnvelope;
    out.U8(static_cast<int>(v.points.size()));
    out.U8(static_cast<int>(p.points.size()));
    // These bytes cannot say "none", so a negative index goes out as 0 and the type byte from
    // EnvelopeType tells whether it applies.
    out.U8(v.sustain < 0 ? 0 : v.sustain);
    out.U8(v.loopStart < 0 ? 0 : v.loopStart);
    out.U8(v.loopEnd < 0 ? 0 : v.loopEnd);
    out.U8(p.sustain < 0 ? 0 : p.sustain);
    out.U8(p.loopStart < 0 ? 0 : p.loopStart);
    out.U8(p.loopEnd < 0 ? 0 : p.loopEnd);
    out.U8(EnvelopeType(v));
    out.U8(EnvelopeType(p));
    out.U8(ins.vibratoType);
    out.U8(ins.vibratoSweep);
    out.U8(ins.vibratoDepth);
    out.U8(ins.vibratoRate);
    out.U16(static_cast<uint32_t>(ins.fadeout));
    while (out.bytes.size() < start + InstrumentHeaderSize) out.U8(0);

    const uint32_t length = static_cast<uint32_t>(sample->data.size());
    out.U32(length);
    out.U32(sample->loops ? sample->loopStart : 0);
    out.U32(sample->loops ? sample->loopLength : 0);
    out.U8(ins.volume);
    // A signed value goes out as two's complement in one byte: -16 becomes 0xF0.
    out.U8(ins.finetune & 0xFF);
    out.U8(sample->loops ? 1 : 0);
    out.U8(ins.panning);
    out.U8(ins.relativeNote & 0xFF);
    out.U8(0);
    out.Text(ins.recipe.kind, 22, ' ');
    // Each byte is the difference from the sample before, modulo 256, starting from 0. A step from
    // 100 to -100 is -200, stored as 56, and 100 + 56 wraps to -100 again.
    int8_t last = 0;
    for (int8_t s : sample->data) {
        out.U8(static_cast<uint8_t>(s - last));
        last = s;
    }
}

// Starts from an empty image, so BuildModule can call it again after changing a sample. samples
// must run parallel to the score's instruments. After a failure the image holds what was written
// so far.
bool Assemble(const Score& score, const std::vector<SynthSample>& samples, std::vector<uint8_t>& image,
              std::string& error) {
    image.clear();
    Out out{image};
    out.Text("Extended Module: ", 17, ' ');
    out.Text(score.name, 20, ' ');
    out.U8(0x1A);
    out.Text("Vexmoor composer", 20, ' ');
    out.U16(0x0104);
    out.U32(ModuleHeaderSize);
    out.U16(static_cast<uint32_t>(score.order.size()));
    out.U16(static_cast<uint32_t>(score.restart));
    out.U16(static_cast<uint32_t>(score.channels));
    out.U16(static_cast<uint32_t>(score.patterns.size()));
    out.U16(static_cast<uint32_t>(score.instruments.size()));
    out.U16(0);  // flags: Amiga frequency table
    out.U16(static_cast<uint32_t>(score.speed));
    out.U16(static_cast<uint32_t>(score.tempo));
    for (size_t i = 0; i < 256; ++i) out.U8(i < score.order.size() ? score.order[i] : 0);
    for (const Pattern& p : score.patterns) {
        const std::vector<uint8_t> packed = PackPattern(p);
        // The size field in the pattern header has 16 bits.
        if (packed.size() > 0xFFFF) return error = "a pattern packs to more than 65535 bytes", false;
        out.U32(PatternHeaderSize);
        out.U8(0);
        out.U16(static_cast<uint32_t>(p.rows));
        out.U16(static_cast<uint32_t>(packed.size()));
        image.insert(image.end(), packed.begin(), packed.end());
    }
    for (size_t i = 0; i < score.instruments.size(); ++i) {
        const Instrument& ins = score.instruments[i];
        if (!CheckEnvelope(ins, ins.volumeEnvelope, error) || !CheckEnvelope(ins, ins.panningEnvelope, error))
            return false;
        WriteInstrument(out, ins, ins.hasSample ? &samples[i] : nullptr);
    }
    return true;
}

}  // namespace

size_t PackedPatternSize(const Pattern& pattern) {
    return PackPattern(pattern).size();
}

// Builds the image once to learn its size. If that misses the target, the fill sample is
// synthesised again, longer or shorter by the difference, and the whole image is rebuilt.
bool BuildModule(const Score& score, std::vector<uint8_t>& image, std::string& error,
                 std::vector<SynthSample>* written) {
    if (score.instruments.empty() || score.instruments.size() > 128)
        return error = "a module needs 1..128 instruments", false;
    std::vector<SynthSample> samples(score.instruments.size());
    int fill = -1;
    for (size_t i = 0; i < score.instruments.size(); ++i) {
        const Instrument& ins = score.instruments[i];
        if (ins.fillsRest) {
            if (fill >= 0 || !ins.hasSample) return error = "exactly one sampled instrument may fill", false;
            fill = static_cast<int>(i);
        }
        if (ins.hasSample && !Synthesize(ins.recipe, 0, samples[i], error))
            return error = ins.name + ": " + error, false;
    }
    if (!Assemble(score, samples, image, error)) return false;
    // Copied already here because a score without a target, or one that meets it at once, returns
    // below. The fill pass copies again.
    if (written) *written = samples;
    // Signed, because the image may be over its target; rest is then negative and the fill sample
    // shrinks. A target of 0 means there is none.
    const long rest = score.targetSize == 0 ? 0 : static_cast<long>(score.targetSize) - static_cast<long>(image.size());
    if (rest == 0) return true;
    if (fill < 0) return error = "the module is not at its target size and no instrument fills", false;
    SynthSample& s = samples[static_cast<size_t>(fill)];
    // One sample value is one byte in the file, so the length moves by exactly rest: target 60000,
    // image 58000 and a fill sample of 500 give 2500.
    const long length = static_cast<long>(s.data.size()) + rest;
    char text[160];
    if (length < 16 || s.loops) {
        size_t patternBytes = 0, sampleBytes = 0;
        for (const Pattern& pat : score.patterns) patternBytes += PackPattern(pat).size();
        for (const SynthSample& smp : samples) sampleBytes += smp.data.size();
        std::snprintf(text, sizeof text,
                      "the score is %ld bytes over its target size of %d (packed patterns %zu, samples %zu)",
                      -rest, score.targetSize, patternBytes, sampleBytes);
        return error = text, false;
    }
    if (!Synthesize(score.instruments[static_cast<size_t>(fill)].recipe, static_cast<uint32_t>(length), s, error))
        return false;
    if (!Assemble(score, samples, image, error)) return false;
    if (written) *written = samples;
    // Catches a synthesised sample whose length is not the one asked for.
    if (image.size() != static_cast<size_t>(score.targetSize)) return error = "size did not settle", false;
    return true;
}

std::string ModuleSource(const std::vector<uint8_t>& image) {
    std::string s =
        "// The built-in module. Made by vexmoor-compose from the score in\n"
        "// assets/music: edit the score and run the composer, not this file.\n"
        "#include \"assets/assets.h\"\n\n"
        "const uint8_t ModuleImage[" +
        std::to_string(image.size()) + "] = {\n";
    char hex[8];
    for (size_t i = 0; i < image.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%02x,", image[i]);
        // Sixteen bytes to a row; the last byte also ends its row, so 18 bytes give rows of 16 and
        // 2.
        s += (i % 16 == 0) ? "    " : " ";
        s += hex;
        if (i % 16 == 15 || i + 1 == image.size()) s += "\n";
    }
    s += "};\nconst size_t ModuleImageSize = sizeof(ModuleImage);\n";
    return s;
}

}  // namespace compose
