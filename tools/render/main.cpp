// vexmoor-render MODULE.xm -o OUT.wav [--seconds S] [--rate HZ] [--stereo]
//                [--8bit] [--amp N] [--trace FILE]
// Renders an XM module from disk with the program's own player and writes
// exactly what the player streams: no dithering, no normalisation.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/render/session.h"

namespace {

constexpr uint32_t MinRate = 100;  // what a DirectSound buffer accepts
constexpr uint32_t MaxRate = 200000;
constexpr double DefaultSeconds = 30.0;
constexpr double MaxSeconds = 24.0 * 3600.0;

const char Usage[] =
    "usage: vexmoor-render MODULE.xm -o OUT.wav [--seconds S] [--rate HZ] [--stereo] [--8bit]\n"
    "                      [--amp N] [--trace FILE]\n"
    "  --seconds S   length to render (default 30)\n"
    "  --rate HZ     mix rate, 100 to 200000 (default 44100)\n"
    "  --stereo      two output channels (default mono)\n"
    "  --8bit        unsigned 8-bit output (default 16-bit signed)\n"
    "  --amp N       amplification factor (default 7, as the program plays)\n"
    "  --trace FILE  one line per tick: ORDERPOS ROW TICKCOUNTER, then per channel\n"
    "                | channelFlags pitch effectPitch volume leftGain rightGain stepInt stepFrac\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "vexmoor-render: %s\n", message.c_str());
    return 1;
}

bool ParseUnsigned(const char* text, uint64_t max, uint32_t& value) {
    if (!text || !*text || *text == '-' || *text == '+') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno || *end || v > max) return false;
    value = uint32_t(v);
    return true;
}

bool ParseSeconds(const char* text, double& value) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return !errno && !*end && std::isfinite(value);
}

}  // namespace

int main(int argc, char** argv) {
    std::string modulePath, outPath, tracePath;
    render::Settings settings;
    double seconds = DefaultSeconds;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needValue = [&](const char* what) {
            if (!next) {
                Fail(arg + " needs " + what);
                return false;
            }
            ++i;
            return true;
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "-o") {
            if (!needValue("an output file")) return 1;
            outPath = next;
        } else if (arg == "--seconds") {
            if (!needValue("a number of seconds")) return 1;
            if (!ParseSeconds(next, seconds) || seconds < 0 || seconds > MaxSeconds)
                return Fail("--seconds must be a number from 0 to 86400, not \"" + std::string(next) + "\"");
        } else if (arg == "--rate") {
            if (!needValue("a rate in Hz")) return 1;
            if (!ParseUnsigned(next, MaxRate, settings.rate) || settings.rate < MinRate)
                return Fail("--rate must be a whole number of Hz from 100 to 200000, not \"" +
                            std::string(next) + "\"");
        } else if (arg == "--amp") {
            if (!needValue("an amplification factor")) return 1;
            if (!ParseUnsigned(next, 0xFFFFFFFFull, settings.amplification))
                return Fail("--amp must be a whole number from 0 to 4294967295, not \"" +
                            std::string(next) + "\"");
        } else if (arg == "--trace") {
            if (!needValue("a file")) return 1;
            tracePath = next;
        } else if (arg == "--stereo") {
            settings.stereo = true;
        } else if (arg == "--8bit") {
            settings.eightBit = true;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fputs(Usage, stderr);
            return Fail("unknown option " + arg);
        } else if (modulePath.empty()) {
            modulePath = arg;
        } else {
            return Fail("only one module file, but got \"" + modulePath + "\" and \"" + arg + "\"");
        }
    }
    if (modulePath.empty()) {
        std::fputs(Usage, stderr);
        return Fail("no module file given");
    }
    if (outPath.empty()) return Fail("no output file given (-o OUT.wav)");

    std::ifstream in(modulePath, std::ios::binary);
    if (!in) return Fail("cannot open " + modulePath + ": " + std::strerror(errno));
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::string message;
    uint32_t result = render::Load(image, settings, message);
    if (result != 0)
        return Fail("cannot load " + modulePath + " (result " + std::to_string(result) + "): " + message);

    std::FILE* trace = nullptr;
    if (!tracePath.empty()) {
        trace = std::fopen(tracePath.c_str(), "w");
        if (!trace) {
            render::End();
            return Fail("cannot write " + tracePath + ": " + std::strerror(errno));
        }
    }
    render::Begin(trace ? std::function<void()>([trace] {
        std::string line = render::TraceLine();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), trace);
    })
                        : std::function<void()>());

    const uint64_t total = uint64_t(std::llround(seconds * settings.rate));
    const uint64_t maxFrames = (0xFFFFFFFFull - 44) / render::BytesPerFrame();
    if (total > maxFrames) {
        render::End();
        if (trace) std::fclose(trace);
        return Fail("--seconds is too long for one WAV file at this rate and format");
    }
    const bool progress = isatty(STDERR_FILENO);
    std::vector<uint8_t> pcm;
    pcm.reserve(size_t(total) * render::BytesPerFrame());
    uint64_t done = 0;
    while (done < total) {
        uint64_t piece = std::min<uint64_t>(total - done, settings.rate);  // a second at a time
        render::Render(piece, pcm);
        done += piece;
        if (progress)
            std::fprintf(stderr, "\rvexmoor-render: %.0f of %.0f s", double(done) / settings.rate,
                         double(total) / settings.rate);
    }
    if (progress) std::fputc('\n', stderr);
    render::End();
    if (trace && std::fclose(trace) != 0) return Fail("cannot write " + tracePath);

    std::vector<uint8_t> header = render::WavHeader(settings, uint32_t(pcm.size()));
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size()));
    out.close();
    if (!out) return Fail("cannot write " + outPath);
    return 0;
}
