/*
 * Turns the argument list into a filled Request, or into a one-line reason why it cannot be run. A
 * single loop sorts arguments into the module path and options, and the two number parsers check
 * values as they arrive. Rules that join several options, such as length against rate and format,
 * wait until the loop has ended, because options may come in whatever order the user likes. The
 * first problem found ends the parse, so one error is reported per run.
 */
#include "tools/render/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "host/tool_support.h"

namespace render {

// The limits written out here (10000 loops, 86400 and 3600 seconds, 100 to 200000 Hz,
// amplification 1000) repeat constants from options.h, as do the error messages in
// ParseCommandLine. Changing a constant means changing these texts too.
const char HelpText[] =
    "usage: vexmoor-render [OPTION]... MODULE.xm -o OUT.wav\n"
    "       vexmoor-render --info MODULE.xm\n"
    "Renders an XM module with the intro's own player into a PCM WAV file, exactly as\n"
    "the player mixes it (no dithering, no normalisation). MODULE or OUT may be '-'\n"
    "for standard input or output.\n"
    "\n"
    "  -o FILE        the WAV file to write ('-': standard output); required unless --info\n"
    "  --loops N      play the song N times, 1 to 10000 (default 1): a pass ends where the\n"
    "                 order list would return to a position it has played; passes that\n"
    "                 would not fit in one WAV file (4 GiB of data) are refused\n"
    "  --seconds S    cut the output at S seconds, 0 to 86400 (default: no cut; a pass\n"
    "                 that has not ended after 3600 seconds is cut there with a note)\n"
    "  --rate HZ      mix rate, 100 to 200000 (default 44100)\n"
    "  --stereo       two output channels (default mono)\n"
    "  --8bit         unsigned 8-bit output (default 16-bit signed)\n"
    "  --amp N        amplification factor, 0 to 1000 (default 7, as the intro plays)\n"
    "  --trace FILE   one line per tick: ORDERPOS ROW TICKCOUNTER, then per channel\n"
    "                 | channelFlags pitch effectPitch volume leftGain rightGain stepInt stepFrac\n"
    "  --info         print what the module holds and the length of one pass, then exit\n"
    "  -q, --quiet    no warnings (dropped commands, clipping, a damaged module)\n"
    "  --version      the version, then exit\n"
    "  -h, --help     this text, then exit\n"
    "\n"
    "A value may also follow its option after '=' (--rate=48000); an option with a value is\n"
    "given once.\n"
    "A link as OUT is followed (the file it names is replaced, the link stays); devices,\n"
    "FIFOs, /dev/stdout and files with other hard links are written in place.\n"
    "Progress is shown on standard error when it is a terminal.\n"
    "Exit status: 0 done, 1 the module could not be read or the output not written,\n"
    "2 a bad command line.\n";

const char VersionText[] = "vexmoor-render 1.1\n";

namespace {

// Accepts plain decimal digits within min to max and writes value on success alone. The first
// character must be a digit because strtoull would also take leading blanks and signs, and would
// wrap "-1" to a huge number. The cast needs max to fit in 32 bits, as the limits passed below do.
bool ParseWhole(const std::string& text, uint64_t min, uint64_t max, uint32_t& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // errno catches a number too big for 64 bits, and a nonzero *end catches trailing text:
    // "48000x" stops at the x and is refused.
    if (errno || *end || v < min || v > max) return false;
    value = uint32_t(v);
    return true;
}

// Decimal only: strtod alone would also take leading blanks, hexadecimal
// ("0x10") and "nan" or "inf".
bool ParseSeconds(const std::string& text, double& value) {
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    // The character filter above lets signs through for exponents such as "1e-3", so a leading one
    // is refused here. ".5" passes; "-5" and "+5" do not.
    if (!(text[0] >= '0' && text[0] <= '9') && text[0] != '.') return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // A lone "." gets this far, but strtod converts nothing and leaves end on the dot, so it fails
    // the *end test. value has been overwritten even when the result is false.
    return !errno && !*end && std::isfinite(value) && value >= 0 && value <= MaxSeconds;
}

}  // namespace

// Expects a freshly made Request: options not given keep its defaults, and a modulePath already
// set would count as a first module. After Usage, Help or Version the request may be half filled.
Parsed ParseCommandLine(int argc, char** argv, Request& request, std::string& error) {
    bool optionsEnd = false;
    // The first list names the options that take a value; a new one has to be added here as well
    // as to the chain of names below.
    host::OptionReader options{{"-o", "--seconds", "--rate", "--amp", "--trace", "--loops"}, {}, {}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is too short to be an option, so it becomes the module path, meaning standard
        // input. After "--" even a name such as "-song.xm" is taken as the module.
        const bool isOption = !optionsEnd && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (!request.modulePath.empty()) {
                error = "one module only, but got \"" + request.modulePath + "\" and \"" + arg + "\"";
                return Parsed::Usage;
            }
            request.modulePath = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        std::string name, value;
        switch (options.Read(argc, argv, i, name, value)) {
            case host::OptionReader::Flag: break;
            case host::OptionReader::Value: break;
            case host::OptionReader::ValueNotTaken:
                error = "unknown option " + arg + " (--help lists the options)";
                return Parsed::Usage;
            case host::OptionReader::ValueMissing:
                error = name + " needs a value (--help lists the options)";
                return Parsed::Usage;
            case host::OptionReader::Repeated:
                error = name + " is given twice (once only)";
                return Parsed::Usage;
        }
        // Help and version return at once: later arguments are not looked at, but a mistake
        // earlier on the line has already been reported instead.
        if (name == "-h" || name == "--help") return Parsed::Help;
        if (name == "--version") return Parsed::Version;
        if (name == "--stereo") { request.settings.stereo = true; continue; }
        if (name == "--8bit") { request.settings.eightBit = true; continue; }
        if (name == "--info") { request.info = true; continue; }
        if (name == "-q" || name == "--quiet") { request.quiet = true; continue; }
        const std::string quoted = "\"" + value + "\"";
        if (name == "-o") {
            if (value.empty()) { error = "-o needs a file name"; return Parsed::Usage; }
            request.outPath = value;
        } else if (name == "--trace") {
            if (value.empty()) { error = "--trace needs a file name"; return Parsed::Usage; }
            request.tracePath = value;
        } else if (name == "--seconds") {
            if (!ParseSeconds(value, request.seconds)) {
                error = "--seconds must be a number from 0 to 86400, not " + quoted;
                return Parsed::Usage;
            }
        } else if (name == "--rate") {
            if (!ParseWhole(value, MinRate, MaxRate, request.settings.rate)) {
                error = "--rate must be a whole number of Hz from 100 to 200000, not " + quoted;
                return Parsed::Usage;
            }
        } else if (name == "--amp") {
            if (!ParseWhole(value, 0, MaxAmplification, request.settings.amplification)) {
                error = "--amp must be a whole number from 0 to 1000, not " + quoted;
                return Parsed::Usage;
            }
        } else if (name == "--loops") {
            if (!ParseWhole(value, 1, MaxLoops, request.loops)) {
                error = "--loops must be a whole number from 1 to 10000, not " + quoted;
                return Parsed::Usage;
            }
        } else {
            // Catches names that the reader let through but no branch above handles.
            error = "unknown option " + arg + " (--help lists the options)";
            return Parsed::Usage;
        }
    }
    if (request.modulePath.empty()) {
        error = "no module given (--help shows how to call)";
        return Parsed::Usage;
    }
    if (!request.info && request.outPath.empty()) {
        error = "no output file given (-o OUT.wav, or -o - for standard output)";
        return Parsed::Usage;
    }
    if (request.info && !request.outPath.empty()) {
        error = "--info writes no sound: leave out -o";
        return Parsed::Usage;
    }
    // Seconds start at -1 for no cut, so 0 is a real length and is checked too. This has to follow
    // the loop, since --rate, --stereo or --8bit may come after --seconds.
    if (request.seconds >= 0) {
        // One WAV file holds at most 4 GiB of data.
        const uint64_t perFrame = (request.settings.stereo ? 2u : 1u) * (request.settings.eightBit ? 1u : 2u);
        // The largest product, 86400 s at 200000 Hz, is 17280000000 frames: too many for 32 bits,
        // hence the 64-bit count.
        const uint64_t frames = uint64_t(std::llround(request.seconds * request.settings.rate));
        if (frames > MaxWavDataBytes / perFrame) {
            // Both divisions round down, so the suggested limit itself fits. At 44100 Hz in 16-bit
            // stereo a frame is 4 bytes: 4294967259 / 4 gives 1073741814 frames, and dividing by
            // 44100 gives 24347 seconds.
            const uint64_t most = MaxWavDataBytes / perFrame / request.settings.rate;
            error = "--seconds is too long for one WAV file at this rate and format: " +
                    std::to_string(most) + " at most";
            return Parsed::Usage;
        }
    }
    // The trace lines would land among the WAV bytes and spoil both.
    if (request.outPath == "-" && request.tracePath == "-") {
        error = "the sound and the trace cannot both go to standard output";
        return Parsed::Usage;
    }
    return Parsed::Run;
}

}  // namespace render
