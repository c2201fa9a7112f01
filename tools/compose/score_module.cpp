// The score as an XM image: its records in the XM writer's terms, checked
// where the file's fields cannot hold them.
#include <cstdio>

#include "tools/compose/score_module.h"
#include "tools/support/xm_file.h"

namespace compose {

namespace {

constexpr size_t MaxPackedPattern = 0xFFFF;  // the pattern header's size field

// The score's cells are XM cells already, rows x channels.
xm::Pattern PatternOf(const Pattern& p) {
    xm::Pattern out;
    out.rows = static_cast<uint16_t>(p.rows);
    for (const Cell& c : p.cells) out.cells.push_back(xm::Cell{c.note, c.instrument, c.volume, c.effect, c.param});
    return out;
}

bool CheckEnvelope(const Instrument& ins, const Envelope& env, std::string& error) {
    const int n = static_cast<int>(env.points.size());
    if (n > 12) return error = ins.name + ": more than 12 envelope points", false;
    for (int i = 0; i < n; ++i)
        if ((i == 0 && env.points[0].x != 0) || (i > 0 && env.points[i].x <= env.points[i - 1].x) ||
            env.points[i].x > 324 || env.points[i].y < 0 || env.points[i].y > 64)
            return error = ins.name + ": envelope points must rise from 0 to at most 324, values 0..64", false;
    if (env.sustain >= n || env.loopEnd >= n || env.loopStart > env.loopEnd)
        return error = ins.name + ": envelope sustain or loop beyond its points", false;
    return true;
}

// On when it has points; a sustain and a loop where the score names them.
xm::Envelope EnvelopeOf(const Envelope& env) {
    xm::Envelope out;
    for (const EnvelopePoint& p : env.points)
        out.points.push_back({static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y)});
    if (!env.points.empty()) out.type = 1 | (env.sustain >= 0 ? 2 : 0) | (env.loopStart >= 0 ? 4 : 0);
    out.sustain = static_cast<uint8_t>(env.sustain < 0 ? 0 : env.sustain);
    out.loopStart = static_cast<uint8_t>(env.loopStart < 0 ? 0 : env.loopStart);
    out.loopEnd = static_cast<uint8_t>(env.loopEnd < 0 ? 0 : env.loopEnd);
    return out;
}

// The names are blank-padded in the file, as the score's tracker shows them.
std::string Blanked(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

xm::Instrument InstrumentOf(const Instrument& ins, const SynthSample* sample) {
    xm::Instrument out;
    out.name = Blanked(ins.name, 22);
    if (!sample) return out;
    out.volume = EnvelopeOf(ins.volumeEnvelope);
    out.panning = EnvelopeOf(ins.panningEnvelope);
    out.vibratoType = static_cast<uint8_t>(ins.vibratoType);
    out.vibratoSweep = static_cast<uint8_t>(ins.vibratoSweep);
    out.vibratoDepth = static_cast<uint8_t>(ins.vibratoDepth);
    out.vibratoRate = static_cast<uint8_t>(ins.vibratoRate);
    out.fadeout = static_cast<uint16_t>(ins.fadeout);
    xm::Sample s;
    s.values.assign(sample->data.begin(), sample->data.end());
    s.loopKind = sample->loops ? 1 : 0;
    s.loopStart = sample->loops ? sample->loopStart : 0;
    s.loopLength = sample->loops ? sample->loopLength : 0;
    s.volume = static_cast<uint8_t>(ins.volume);
    s.finetune = static_cast<int8_t>(ins.finetune);
    s.panning = static_cast<uint8_t>(ins.panning);
    s.relativeNote = static_cast<int8_t>(ins.relativeNote);
    s.name = Blanked(ins.recipe.kind, 22);
    out.samples.push_back(s);
    return out;
}

bool Assemble(const Score& score, const std::vector<SynthSample>& samples, std::vector<uint8_t>& image,
              std::string& error) {
    xm::Module m;
    m.name = score.name;
    m.tracker = "Vexmoor composer";
    m.linearFrequencies = false;  // the Amiga frequency table
    m.channels = static_cast<uint16_t>(score.channels);
    m.restart = static_cast<uint16_t>(score.restart);
    m.speed = static_cast<uint16_t>(score.speed);
    m.bpm = static_cast<uint16_t>(score.tempo);
    m.orders.assign(score.order.begin(), score.order.end());
    for (const Pattern& p : score.patterns) {
        if (PackedPatternSize(p, score.channels) > MaxPackedPattern) return error = "a pattern packs to more than 65535 bytes", false;
        m.patterns.push_back(PatternOf(p));
    }
    for (size_t i = 0; i < score.instruments.size(); ++i) {
        const Instrument& ins = score.instruments[i];
        if (!CheckEnvelope(ins, ins.volumeEnvelope, error) || !CheckEnvelope(ins, ins.panningEnvelope, error))
            return false;
        m.instruments.push_back(InstrumentOf(ins, ins.hasSample ? &samples[i] : nullptr));
    }
    image = m.Build();
    return true;
}

}  // namespace

size_t PackedPatternSize(const Pattern& pattern, int channels) {
    return xm::PackedData(PatternOf(pattern), static_cast<uint16_t>(channels)).size();
}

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
    if (written) *written = samples;
    const long rest = score.targetSize == 0 ? 0 : static_cast<long>(score.targetSize) - static_cast<long>(image.size());
    if (rest == 0) return true;
    if (fill < 0) return error = "the module is not at its target size and no instrument fills", false;
    SynthSample& s = samples[static_cast<size_t>(fill)];
    const long length = static_cast<long>(s.data.size()) + rest;
    char text[160];
    if (length < 16 || s.loops) {
        size_t patternBytes = 0, sampleBytes = 0;
        for (const Pattern& pat : score.patterns) patternBytes += PackedPatternSize(pat, score.channels);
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
        s += (i % 16 == 0) ? "    " : " ";
        s += hex;
        if (i % 16 == 15 || i + 1 == image.size()) s += "\n";
    }
    s += "};\nconst size_t ModuleImageSize = sizeof(ModuleImage);\n";
    return s;
}

}  // namespace compose
