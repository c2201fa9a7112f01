// Chip waves with short forward loops, and one-shot drums made of noise and
// pitch sweeps. All arithmetic is in doubles rounded once per sample, and
// noise comes from a fixed 32-bit generator, so the bytes never change.
// Every sample adds up to zero over what it plays (its loop, or all of a
// one-shot): a held note then leaves no DC offset in the mix, and a note's
// start and end are no steps of it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/compose/sample_synth.h"

namespace compose {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double MaxValue = 127;  // -128 stays unused, so the wave is symmetric

struct Noise {
    uint32_t state;
    double Next() {  // -1 .. 1
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
    }
};

// A wave before rounding: its values in 8-bit steps, clipped as made, and
// for each the share of the mean it gives back. A loop gives it back evenly;
// a one-shot by its own envelope, so that it still fades in and out to zero.
struct Wave {
    std::vector<double> value, weight;
    void Push(double v, double w) {
        value.push_back(std::max(-MaxValue, std::min(MaxValue, v)));
        weight.push_back(w);
    }
};

int8_t Step(double v) {
    return static_cast<int8_t>(std::max(-127L, std::min(127L, std::lround(v))));
}

// Takes the mean out of the wave and rounds it to values that add up to zero.
// Each value goes to its nearest step; where those do not add up to zero,
// each value's rounding error is carried into the next instead, which lands
// the sum on zero: what is left to carry after the last value is under half
// a step, unless a value had to be clipped at 127 on the way (the music
// tests check every sample of the module).
void Quantise(const Wave& w, std::vector<int8_t>& out) {
    double sum = 0, weights = 0;
    for (size_t i = 0; i < w.value.size(); ++i) sum += w.value[i], weights += w.weight[i];
    const double share = weights > 0 ? sum / weights : 0;
    out.clear();
    long total = 0;
    for (size_t i = 0; i < w.value.size(); ++i) {
        out.push_back(Step(w.value[i] - share * w.weight[i]));
        total += out.back();
    }
    if (total == 0) return;
    out.clear();
    double carry = 0;
    for (size_t i = 0; i < w.value.size(); ++i) {
        const double wanted = w.value[i] - share * w.weight[i] + carry;
        out.push_back(Step(wanted));
        carry = wanted - out.back();
    }
}

// Pulse cycles of period samples, cycle c high for duties[c] of them. Each
// cycle's high and low parts stand in the ratio that cancels (high for d of
// p samples at 2(p-d)/p, low at -2d/p: the same step between them whatever
// the duty), and the whole is scaled so that its tallest part reaches amp.
void PulseCycles(Wave& w, int period, const std::vector<int>& duties, double amp) {
    double largest = 0;
    for (int d : duties) largest = std::max({largest, 2.0 * (period - d) / period, 2.0 * d / period});
    const double scale = amp / largest;
    for (int d : duties)
        for (int i = 0; i < period; ++i) w.Push(scale * (i < d ? 2.0 * (period - d) : -2.0 * d) / period, 1);
}

bool MakePulse(const SampleRecipe& r, uint32_t, Wave& w, SynthSample& s, std::string& error) {
    const int period = static_cast<int>(r.Get("period", 32));
    const int duty = static_cast<int>(r.Get("duty", period / 2));
    if (period < 2 || duty < 1 || duty >= period) return error = "pulse: bad period or duty", false;
    PulseCycles(w, period, {duty}, r.Get("amp", 100));
    s.loops = true;
    s.loopLength = static_cast<uint32_t>(period);
    return true;
}

// Pulse-width sweep: the duty goes from one width to another and back
// over the cycles, so the loop itself breathes.
bool MakePwm(const SampleRecipe& r, uint32_t, Wave& w, SynthSample& s, std::string& error) {
    const int period = static_cast<int>(r.Get("period", 32));
    const int cycles = static_cast<int>(r.Get("cycles", 16));
    const double from = r.Get("from", 4), to = r.Get("to", period / 2.0);
    if (period < 4 || cycles < 2 || from < 1 || to >= period) return error = "pwm: bad numbers", false;
    std::vector<int> duties;
    for (int c = 0; c < cycles; ++c) {
        const double t = 1.0 - std::fabs(2.0 * c / cycles - 1.0);  // 0 -> 1 -> 0
        duties.push_back(static_cast<int>(std::lround(from + (to - from) * t)));
    }
    PulseCycles(w, period, duties, r.Get("amp", 100));
    s.loops = true;
    s.loopLength = static_cast<uint32_t>(period * cycles);
    return true;
}

bool MakeTriangle(const SampleRecipe& r, uint32_t, Wave& w, SynthSample& s, std::string& error) {
    const int period = static_cast<int>(r.Get("period", 32));
    if (period < 4 || period % 2) return error = "triangle: period must be even and at least 4", false;
    const double amp = r.Get("amp", 120);
    // Sampled at the half steps so the cycle is symmetric around zero.
    for (int i = 0; i < period; ++i) {
        const double t = (i + 0.5) / period;
        w.Push(amp * (t < 0.5 ? 4 * t - 1 : 3 - 4 * t), 1);
    }
    s.loops = true;
    s.loopLength = static_cast<uint32_t>(period);
    return true;
}

// Bass drum: a sine whose pitch falls from f0 to f1, with a short noise click.
bool MakeKick(const SampleRecipe& r, uint32_t length, Wave& w, SynthSample&, std::string&) {
    const double rate = r.Get("rate", 8363), f0 = r.Get("f0", 180), f1 = r.Get("f1", 45);
    const double sweep = r.Get("sweep", 0.03), decay = r.Get("decay", 0.12), amp = r.Get("amp", 127);
    const double click = r.Get("click", 0.3);
    Noise noise{0x4B1C4u};
    double phase = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const double t = i / rate;
        const double f = f1 + (f0 - f1) * std::exp(-t / sweep);
        phase += 2 * Pi * f / rate;
        const double env = std::exp(-t / decay);
        const double tail = std::min(1.0, static_cast<double>(length - i) / length * 8);  // ends at zero
        const double v = std::sin(phase) * env + click * noise.Next() * std::exp(-t / 0.004);
        w.Push(amp * v * tail, env * tail);
    }
    return true;
}

// Snare: a falling tone body under a burst of noise.
bool MakeSnare(const SampleRecipe& r, uint32_t length, Wave& w, SynthSample&, std::string&) {
    const double rate = r.Get("rate", 11163), tone = r.Get("tone", 190), amp = r.Get("amp", 120);
    const double toneDecay = r.Get("tonedecay", 0.04), noiseDecay = r.Get("noisedecay", 0.07);
    const double mix = r.Get("mix", 0.7);
    Noise noise{0x5A4E1u};
    double phase = 0, last = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const double t = i / rate;
        phase += 2 * Pi * tone * (1 + 0.6 * std::exp(-t / 0.01)) / rate;
        const double n = noise.Next();
        const double bright = n - 0.5 * last;  // tilt the noise up
        last = n;
        const double tail = std::min(1.0, static_cast<double>(length - i) / length * 6);
        const double body = (1 - mix) * std::exp(-t / toneDecay), burst = mix * std::exp(-t / noiseDecay);
        w.Push(amp * (body * std::sin(phase) + burst * bright) * tail, (body + burst) * tail);
    }
    return true;
}

// Hi-hat and cymbal: high-passed noise with an exponential decay. With
// loop=1 the noise is steady and loops whole, so an envelope can shape a
// long cymbal from a few hundred bytes.
bool MakeHat(const SampleRecipe& r, uint32_t length, Wave& w, SynthSample& s, std::string&) {
    const double rate = r.Get("rate", 16726), decay = r.Get("decay", 0.02), amp = r.Get("amp", 100);
    const bool steady = r.Get("loop", 0) != 0;
    Noise noise{static_cast<uint32_t>(r.Get("seed", 7))};
    double last = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const double t = i / rate;
        const double n = noise.Next();
        const double v = (n - last) * 0.5;
        last = n;
        const double tail = std::min(1.0, static_cast<double>(length - i) / length * 4);
        const double env = steady ? 1 : std::exp(-t / decay) * tail;
        w.Push(amp * v * env, env);
    }
    s.loops = steady;
    s.loopLength = steady ? length : 0;
    return true;
}

// The kinds of sample: the cycle waves make their own length, the drums take
// the recipe's (or the fill's).
using WaveMaker = bool (*)(const SampleRecipe&, uint32_t length, Wave&, SynthSample&, std::string& error);
struct Kind {
    const char* name;
    bool takesLength;
    WaveMaker make;
};
const Kind Kinds[] = {
    {"pulse", false, MakePulse}, {"pwm", false, MakePwm},    {"triangle", false, MakeTriangle},
    {"kick", true, MakeKick},    {"snare", true, MakeSnare}, {"hat", true, MakeHat},
};

}  // namespace

uint32_t RecipeLength(const SampleRecipe& recipe) {
    return static_cast<uint32_t>(recipe.Get("length", 0));
}

PlayedLevels MeasurePlayed(const SynthSample& sample) {
    PlayedLevels l;
    const size_t first = sample.loops ? sample.loopStart : 0;
    const size_t end = sample.loops ? first + sample.loopLength : sample.data.size();
    long sum = 0;
    for (size_t i = first; i < end && i < sample.data.size(); ++i) {
        l.peak = std::max(l.peak, std::abs(static_cast<int>(sample.data[i])));
        sum += sample.data[i];
    }
    if (end > first) l.mean = static_cast<double>(sum) / static_cast<double>(end - first);
    return l;
}

bool Synthesize(const SampleRecipe& recipe, uint32_t length, SynthSample& out, std::string& error) {
    out = SynthSample{};
    if (length == 0) length = RecipeLength(recipe);
    for (const Kind& kind : Kinds) {
        if (recipe.kind != kind.name) continue;
        if (kind.takesLength && length < 16) return error = recipe.kind + ": length must be at least 16", false;
        Wave w;
        if (!kind.make(recipe, length, w, out, error)) return false;
        Quantise(w, out.data);
        return true;
    }
    return error = "unknown sample kind " + recipe.kind, false;
}

}  // namespace compose
