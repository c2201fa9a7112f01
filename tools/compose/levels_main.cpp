// vexmoor-levels: peak, RMS, mean (DC offset), clipping and the longest
// silence of each channel of a WAV.
//   vexmoor-levels MIX.wav [--from S] [--seconds S] [--check]
// With --check the exit code is 1 when the mix limits do not hold on a channel.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/support/tool_support.h"
#include "tools/compose/wav_levels.h"

namespace {

// The help text and the message in main spell this number out, so they have to change with it.
constexpr double MaxSeconds = 86400;

// What the command line asks for.
struct Request {
    double from = 0, seconds = -1;  // -1: to the end
    bool check = false;
    tools::Stop stop = tools::Stop::None;
};

// Decimal seconds, 0 to MaxSeconds, into seconds, or the refusal.
bool SetSeconds(const char* name, const std::string& text, double& seconds, std::string& error) {
    if (tools::ParseSeconds(text, MaxSeconds, seconds)) return true;
    return error = std::string(name) + " must be a number of seconds from 0 to 86400, not \"" + text + "\"", false;
}

const std::vector<tools::Option<Request>> Options = tools::WithHelpAndVersion<Request>({
    {"--from", nullptr, tools::ValueKind::Text, "S", false, "start S seconds in, 0 to 86400 (default 0)",
     [](Request& r, const std::string& v, std::string& e) { return SetSeconds("--from", v, r.from, e); }},
    {"--seconds", nullptr, tools::ValueKind::Text, "S", false, "measure S seconds, 0 to 86400 (default: to the end)",
     [](Request& r, const std::string& v, std::string& e) { return SetSeconds("--seconds", v, r.seconds, e); }},
    {"--check", nullptr, tools::ValueKind::None, nullptr, false,
     "exit 1 when the mix limits do not hold on a channel: at most\n"
     "0.01% clipped, RMS -20..-12 dBFS, no silence of a second, the\n"
     "mean within 0.002 of full scale and every window's within 0.01",
     [](Request& r, const std::string&, std::string&) { return r.check = true; }},
});

std::string HelpText() {
    return "usage: vexmoor-levels MIX.wav [--from S] [--seconds S] [--check]\n"
           "Peak, RMS, mean (DC offset) with the range of its one-second windows, clipping\n"
           "and the longest silence of each channel of an 8-bit or 16-bit PCM WAV file\n"
           "(8-bit samples count 256 times their step, on the 16-bit scale).\n"
           "\n" +
           tools::OptionsHelp(Options, 16) +
           "\n"
           "Exit status: 0 done, 1 --check found the limits broken, 2 a bad command line or\n"
           "a file that is not a readable WAV.\n";
}

// Hands back the exit status, so main can report and leave in one statement.
int Usage(const std::string& reason) {
    std::fprintf(stderr, "vexmoor-levels: %s (--help lists the options)\n", reason.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Request request;
    std::string wavPath, reason;
    if (!tools::ReadOperandAndOptions(argc, argv, Options, "WAV file", request, wavPath, reason)) return Usage(reason);
    if (request.stop == tools::Stop::Help) return std::fputs(HelpText().c_str(), stdout), 0;
    if (request.stop == tools::Stop::Version) return tools::PrintVersion("vexmoor-levels"), 0;
    const double from = request.from, seconds = request.seconds;
    const bool check = request.check;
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
