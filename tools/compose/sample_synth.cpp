// Chip waves with short forward loops, and one-shot drums made of noise and
// pitch sweeps. All arithmetic is in doubles rounded once per sample, and
// noise comes from a fixed 32-bit generator, so the bytes never change.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/compose/sample_synth.h"

namespace compose {

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Noise {
    uint32_t state;
    double Next() {  // -1 .. 1
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
    }
};

int8_t Clip(double v) {
    long r = std::lround(v);
    if (r > 127) r = 127;
    if (r < -127) r = -127;
    return static_cast<int8_t>(r);
}

// One cycle of period samples; high for duty of them.
void PulseCycle(std::vector<int8_t>& out, int period, int duty, double amp) {
    for (int i = 0; i < period; ++i) out.push_back(Clip(i < duty ? amp : -amp));
}

bool MakePulse(const SampleRecipe& r, SynthSample& s, std::string& error) {
    const int period = static_cast<int>(r.Get("period", 32));
    const int duty = static_cast<int>(r.Get("duty", period / 2));
    if (period < 2 || duty < 1 || duty >= period) return error = "pulse: bad period or duty", false;
    PulseCycle(s.data, period, duty, r.Get("amp", 100));
    s.loops = true;
    s.loopLength = static_cast<uint32_t>(period);
    return true;
}

// Pulse-width sweep: the duty goes from one width to another and back
// over the cycles, so the loop itself breathes.
bool MakePwm(const SampleRecipe& r, SynthSample& s, std::string& error) {
    const int period = static_cast<int>(r.Get("period", 32));
    const int cycles = static_cast<int>(r.Get("cycles", 16));
    const double from = r.Get("from", 4), to = r.Get("to", period / 2.0);
    if (period < 4 || cycles < 2 || from < 1 || to >= period) return error = "pwm: bad numbers", false;
    for (int c = 0; c < cycles; ++c) {
        const double t = 1.0 - std::fabs(2.0 * c / cycles - 1.0);  // 0 -> 1 -> 0
        PulseCycle(s.data, period, static_cast<int>(std::lround(from + (to - from) * t)), r.Get("amp", 100));
    }
    s.loops = true;
    s.loopLength = static_cast<uint32_t>(s.data.size());
    return true;
}

bool MakeTriangle(const SampleRecipe& r, SynthSample& s, std::string& error) {
    const int period = static_cast<int>(r.Get("period", 32));
    if (period < 4 || period % 2) return error = "triangle: period must be even and at least 4", false;
    const double amp = r.Get("amp", 120);
    // Sampled at the half steps so the cycle is symmetric around zero.
    for (int i = 0; i < period; ++i) {
        const double t = (i + 0.5) / period;
        s.data.push_back(Clip(amp * (t < 0.5 ? 4 * t - 1 : 3 - 4 * t)));
    }
    s.loops = true;
    s.loopLength = static_cast<uint32_t>(period);
    return true;
}

// Bass drum: a sine whose pitch falls from f0 to f1, with a short noise click.
bool MakeKick(const SampleRecipe& r, uint32_t length, SynthSample& s, std::string&) {
    const double rate = r.Get("rate", 8363), f0 = r.Get("f0", 180), f1 = r.Get("f1", 45);
    const double sweep = r.Get("sweep", 0.03), decay = r.Get("decay", 0.12), amp = r.Get("amp", 127);
    const double click = r.Get("click", 0.3);
    Noise noise{0x4B1C4u};
    double phase = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const double t = i / rate;
        const double f = f1 + (f0 - f1) * std::exp(-t / sweep);
        phase += 2 * Pi * f / rate;
        double env = std::exp(-t / decay);
        const double tail = static_cast<double>(length - i) / length;  // ends at zero
        double v = std::sin(phase) * env + click * noise.Next() * std::exp(-t / 0.004);
        s.data.push_back(Clip(amp * v * std::min(1.0, tail * 8)));
    }
    return true;
}

// Snare: a falling tone body under a burst of noise.
bool MakeSnare(const SampleRecipe& r, uint32_t length, SynthSample& s, std::string&) {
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
        const double tail = static_cast<double>(length - i) / length;
        double v = (1 - mix) * std::sin(phase) * std::exp(-t / toneDecay) +
                   mix * bright * std::exp(-t / noiseDecay);
        s.data.push_back(Clip(amp * v * std::min(1.0, tail * 6)));
    }
    return true;
}

// Hi-hat and cymbal: high-passed noise with an exponential decay. With
// loop=1 the noise is steady and loops whole, so an envelope can shape a
// long cymbal from a few hundred bytes.
bool MakeHat(const SampleRecipe& r, uint32_t length, SynthSample& s, std::string&) {
    const double rate = r.Get("rate", 16726), decay = r.Get("decay", 0.02), amp = r.Get("amp", 100);
    if (r.Get("loop", 0) != 0) {
        Noise noise{static_cast<uint32_t>(r.Get("seed", 7))};
        double last = 0;
        for (uint32_t i = 0; i < length; ++i) {
            const double n = noise.Next();
            s.data.push_back(Clip(amp * (n - last) * 0.5));
            last = n;
        }
        s.loops = true;
        s.loopLength = length;
        return true;
    }
    Noise noise{static_cast<uint32_t>(r.Get("seed", 7))};
    double last = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const double t = i / rate;
        const double n = noise.Next();
        const double v = (n - last) * 0.5;
        last = n;
        const double tail = static_cast<double>(length - i) / length;
        s.data.push_back(Clip(amp * v * std::exp(-t / decay) * std::min(1.0, tail * 4)));
    }
    return true;
}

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
    const std::string& k = recipe.kind;
    if (k == "pulse") return MakePulse(recipe, out, error);
    if (k == "pwm") return MakePwm(recipe, out, error);
    if (k == "triangle") return MakeTriangle(recipe, out, error);
    if (length < 16) return error = k + ": length must be at least 16", false;
    if (k == "kick") return MakeKick(recipe, length, out, error);
    if (k == "snare") return MakeSnare(recipe, length, out, error);
    if (k == "hat") return MakeHat(recipe, length, out, error);
    return error = "unknown sample kind " + k, false;
}

}  // namespace compose
