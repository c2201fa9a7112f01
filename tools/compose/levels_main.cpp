// vexmoor-levels: peak, RMS, clipping and the longest silence of a WAV.
//   vexmoor-levels MIX.wav [--from S] [--seconds S] [--check]
// With --check the exit code is 1 when the mix limits do not hold.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/compose/wav_levels.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vexmoor-levels MIX.wav [--from S] [--seconds S] [--check]\n");
        return 2;
    }
    double from = 0, seconds = -1;
    bool check = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--from") && i + 1 < argc) from = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--check")) check = true;
        else return std::fprintf(stderr, "vexmoor-levels: unknown argument %s\n", argv[i]), 2;
    }
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    std::string error;
    if (!compose::ReadWav(argv[1], samples, rate, error)) {
        std::fprintf(stderr, "vexmoor-levels: %s\n", error.c_str());
        return 2;
    }
    size_t first = static_cast<size_t>(from * rate);
    if (first > samples.size()) first = samples.size();
    size_t count = samples.size() - first;
    if (seconds >= 0 && static_cast<size_t>(seconds * rate) < count) count = static_cast<size_t>(seconds * rate);
    const compose::Levels l = compose::MeasureLevels(samples.data() + first, count, rate);
    std::printf("samples %zu (%.2f s at %u Hz)\npeak %d (%.2f dBFS)\nrms %.2f dBFS\n"
                "clipped %zu (%.5f%%)\nlongest silence %.3f s\n",
                count, rate ? static_cast<double>(count) / rate : 0.0, rate, l.peak, l.peakDb, l.rmsDb, l.clipped,
                100.0 * l.clippedShare, l.longestSilence);
    if (!check) return 0;
    const std::string failed = compose::CheckMixLimits(l);
    if (!failed.empty()) std::printf("FAILED: %s\n", failed.c_str());
    return failed.empty() ? 0 : 1;
}
