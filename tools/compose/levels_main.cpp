// vexmoor-levels: peak, RMS, mean (DC offset), clipping and the longest
// silence of each channel of a WAV.
//   vexmoor-levels MIX.wav [--from S] [--seconds S] [--check]
// With --check the exit code is 1 when the mix limits do not hold on a channel.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/support/tool_support.h"
#include "tools/compose/wav_levels.h"

namespace {

const char HelpText[] =
    "usage: vexmoor-levels MIX.wav [--from S] [--seconds S] [--check]\n"
    "Peak, RMS, mean (DC offset) with the range of its one-second windows, clipping\n"
    "and the longest silence of each channel of an 8-bit or 16-bit PCM WAV file\n"
    "(8-bit samples count 256 times their step, on the 16-bit scale).\n"
    "\n"
    "  --from S      start S seconds in, 0 to 86400 (default 0)\n"
    "  --seconds S   measure S seconds, 0 to 86400 (default: to the end)\n"
    "  --check       exit 1 when the mix limits do not hold on a channel: at most\n"
    "                0.01% clipped, RMS -20..-12 dBFS, no silence of a second, the\n"
    "                mean within 0.002 of full scale and every window's within 0.01\n"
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
    tools::OptionReader options{{"--from", "--seconds"}, {}, {}};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        const tools::OptionReader::Result read =
            arg.size() > 1 && arg[0] == '-' ? options.Read(argc, argv, i, arg, value) : tools::OptionReader::Flag;
        if (read == tools::OptionReader::Repeated) return Usage(arg + " is given twice");
        if (read == tools::OptionReader::ValueNotTaken) return Usage("unknown option " + std::string(argv[i]));
        if (arg == "-h" || arg == "--help") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (arg == "--check") {
            check = true;
        } else if (arg == "--from" || arg == "--seconds") {
            if (read == tools::OptionReader::ValueMissing) return Usage(arg + " needs a value");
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
    compose::WavSound sound;
    std::string error;
    if (!compose::ReadWavChannels(wavPath, sound, error)) {
        std::fprintf(stderr, "vexmoor-levels: %s\n", error.c_str());
        return 2;
    }
    const uint32_t rate = sound.rate;
    const size_t frames = sound.channels[0].size();
    size_t first = static_cast<size_t>(from * rate);
    if (first > frames) first = frames;
    size_t count = frames - first;
    if (seconds >= 0 && static_cast<size_t>(seconds * rate) < count) count = static_cast<size_t>(seconds * rate);
    const bool stereo = sound.channels.size() == 2;
    std::printf("samples %zu (%.2f s at %u Hz, %s, %d-bit)\n", count, rate ? static_cast<double>(count) / rate : 0.0,
                rate, stereo ? "stereo" : "mono", sound.bits);
    bool failed = false;
    for (size_t c = 0; c < sound.channels.size(); ++c) {
        const char* prefix = !stereo ? "" : c == 0 ? "left " : "right ";
        const compose::Levels l = compose::MeasureLevels(sound.channels[c].data() + first, count, rate,
                                                         sound.bits == 8 ? compose::Top8Bit : compose::Top16Bit);
        std::printf("%speak %d (%.2f dBFS)\n%srms %.2f dBFS\n%smean %.1f (%.5f of full scale)\n"
                    "%swindows of 1 s: mean %.5f to %.5f of full scale\n"
                    "%sclipped %zu (%.5f%%)\n%slongest silence %.3f s (%zu samples)\n",
                    prefix, l.peak, l.peakDb, prefix, l.rmsDb, prefix, l.mean * 32768.0, l.mean, prefix,
                    l.windowMeanLow, l.windowMeanHigh, prefix, l.clipped, 100.0 * l.clippedShare, prefix,
                    l.longestSilence, l.longestSilenceSamples);
        if (!check) continue;
        const std::string broken = compose::CheckMixLimits(l);
        if (!broken.empty()) std::printf("FAILED: %s%s\n", prefix, broken.c_str());
        failed = failed || !broken.empty();
    }
    return failed ? 1 : 0;
}
