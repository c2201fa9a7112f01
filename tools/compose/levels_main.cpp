// vexmoor-levels: peak, RMS, clipping and the longest silence of a WAV.
//   vexmoor-levels MIX.wav [--from S] [--seconds S] [--check]
// With --check the exit code is 1 when the mix limits do not hold.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/tool_support.h"
#include "tools/compose/wav_levels.h"

namespace {

const char HelpText[] =
    "usage: vexmoor-levels MIX.wav [--from S] [--seconds S] [--check]\n"
    "Peak, RMS, clipping and the longest silence of a 16-bit PCM WAV file.\n"
    "\n"
    "  --from S      start S seconds in, 0 to 86400 (default 0)\n"
    "  --seconds S   measure S seconds, 0 to 86400 (default: to the end)\n"
    "  --check       exit 1 when the mix limits do not hold\n"
    "  -h, --help    this text, then exit\n"
    "\n"
    "Exit status: 0 done, 1 --check found the limits broken, 2 a bad command line or\n"
    "a file that is not a readable WAV.\n";

constexpr double MaxSeconds = 86400;

int Usage(const std::string& reason) {
    std::fprintf(stderr, "vexmoor-levels: %s (--help lists the options)\n", reason.c_str());
    return 2;
}

// Decimal seconds, 0 to MaxSeconds.
bool ParseSeconds(const char* text, double& value) {
    const std::string s = text;
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return !errno && !*end && std::isfinite(value) && value <= MaxSeconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::string wavPath;
    double from = 0, seconds = -1;
    bool check = false;
    host::OptionReader options{{"--from", "--seconds"}, {}, {}};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        const host::OptionReader::Result read =
            arg.size() > 1 && arg[0] == '-' ? options.Read(argc, argv, i, arg, value) : host::OptionReader::Flag;
        if (read == host::OptionReader::Repeated) return Usage(arg + " is given twice");
        if (read == host::OptionReader::ValueNotTaken) return Usage("unknown option " + std::string(argv[i]));
        if (arg == "-h" || arg == "--help") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (arg == "--check") {
            check = true;
        } else if (arg == "--from" || arg == "--seconds") {
            if (read == host::OptionReader::ValueMissing) return Usage(arg + " needs a value");
            if (!ParseSeconds(value.c_str(), arg == "--from" ? from : seconds))
                return Usage(arg + " must be a number of seconds from 0 to 86400, not \"" + value + "\"");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else if (!wavPath.empty()) {
            return Usage("one WAV file only, but got " + wavPath + " and " + arg);
        } else {
            wavPath = arg;
        }
    }
    if (wavPath.empty()) return Usage("no WAV file given");
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    std::string error;
    if (!compose::ReadWav(wavPath, samples, rate, error)) {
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
