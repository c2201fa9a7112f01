// The executable's options and the input script.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/support/tool_support.h"
#include "tools/headless/options.h"

namespace headless {
namespace {

bool ParseNumber(const std::string& text, uint64_t maximum, uint64_t& value, int base = 10) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, base);
    if (errno || *end || parsed > maximum) return false;
    value = parsed;
    return true;
}

// "1.5" seconds as microseconds.
bool ParseSeconds(const std::string& text, uint64_t& micros) {
    const size_t dot = text.find('.');
    uint64_t whole = 0, fraction = 0;
    if (!ParseNumber(text.substr(0, dot), 1000000, whole)) return false;
    if (dot != std::string::npos) {
        std::string digits = text.substr(dot + 1);
        if (digits.empty() || digits.size() > 6) return false;
        digits.resize(6, '0');
        if (!ParseNumber(digits, 999999, fraction)) return false;
    }
    micros = whole * 1000000ull + fraction;
    return micros > 0 && micros <= 1000000ull * 1000000ull;
}

bool ParseMode(const std::string& text, Mode& mode) {
    return emulation::ParseMode(text.data(), text.data() + text.size(), mode);
}

bool ParseFail(const std::string& text, FailRule& rule) {
    const auto& names = FaultStepNames();
    auto index = [&](const char* name) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return uint32_t(i);
        }
        return uint32_t(0);
    };
    uint64_t call = 0;
    // The counted forms: CreateEvent.K (call K from 0), GlobalAlloc.N (call N from 1).
    if (text.rfind("CreateEvent.", 0) == 0) {
        if (!ParseNumber(text.substr(12), 1000000, call)) return false;
        rule = FailRule{index("CreateEvent"), uint32_t(call + 1)};
        return true;
    }
    if (text.rfind("GlobalAlloc.", 0) == 0) {
        if (!ParseNumber(text.substr(12), 1000000, call) || call == 0) return false;
        rule = FailRule{index("GlobalAlloc"), uint32_t(call)};
        return true;
    }
    std::string name = text;
    const size_t at = text.find('@');
    if (at != std::string::npos) {
        name = text.substr(0, at);
        if (!ParseNumber(text.substr(at + 1), 1000000, call) || call == 0) return false;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            rule = FailRule{uint32_t(i), uint32_t(call)};
            return true;
        }
    }
    return false;
}

// A script is lines of a frame and an event: far below this even for a
// run of days with an event every frame.
constexpr size_t MaxScriptBytes = size_t(16) << 20;

// Text of a script line as a message shows it: bytes outside printable
// ASCII as \xNN, so that a binary file cannot write to the terminal.
std::string Shown(const std::string& text) {
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    return shown;
}

struct EventName {
    const char* name;
    EventKind kind;
};
const EventName gEventNames[] = {
    {"esc", EventKind::Esc},
    {"space", EventKind::Space},
    {"pause", EventKind::Pause},
    {"lbutton", EventKind::LButton},
    {"rbutton", EventKind::RButton},
    {"altf4", EventKind::AltF4},
    {"deactivate", EventKind::Deactivate},
    {"activate", EventKind::Activate},
    {"lose:surface", EventKind::LoseSurface},
    {"lose:sound", EventKind::LoseSound},
    {"lose:sound:fill", EventKind::LoseSoundAtFill},
};

}  // namespace

bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptEvent>& events,
                 std::string& error) {
    std::istringstream lines(text);
    std::string line;
    uint32_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string frameText, eventText, extra;
        if (!(words >> frameText)) continue;  // blank or comment
        const std::string where = fileName + ":" + std::to_string(number) + ": ";
        uint64_t frame = 0;
        if (!ParseNumber(frameText, 0xFFFFFFFFull, frame) || frame == 0) {
            error = where + "the frame \"" + Shown(frameText) + "\" is not a number from 1";
            return false;
        }
        if (!(words >> eventText)) {
            error = where + "an event is missing after the frame";
            return false;
        }
        if (words >> extra) {
            error = where + "unexpected \"" + Shown(extra) + "\" after the event";
            return false;
        }
        ScriptEvent event{uint32_t(frame), EventKind::Esc, 0, number};
        bool known = false;
        for (const EventName& name : gEventNames) {
            if (eventText == name.name) {
                event.kind = name.kind;
                known = true;
            }
        }
        uint64_t value = 0;
        if (!known && eventText.rfind("key:", 0) == 0) {
            const std::string code = eventText.substr(4);
            if (code.size() < 3 || code.size() > 4 || code.compare(0, 2, "0x") != 0 ||
                !ParseNumber(code.substr(2), 0xFF, value, 16) || value == 0) {
                error = where + "\"" + Shown(eventText) + "\": a key is key:0xNN with NN from 01 to FF";
                return false;
            }
            event.kind = EventKind::Key;
            event.value = uint32_t(value);
            known = true;
        }
        if (!known && eventText.rfind("quit:", 0) == 0) {
            if (!ParseNumber(eventText.substr(5), 0xFFFFFFFFull, value)) {
                error = where + "\"" + Shown(eventText) + "\": quit takes an exit code, quit:N";
                return false;
            }
            event.kind = EventKind::Quit;
            event.value = uint32_t(value);
            known = true;
        }
        if (!known) {
            error = where + "unknown event \"" + Shown(eventText) + "\"";
            return false;
        }
        events.push_back(event);
    }
    // Delivered in frame order; lines of one frame keep their order.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

std::string HelpText() {
    std::string text =
        "usage: vexmoor-headless [OPTION]... [-- PROGRAM ARGUMENTS]\n"
        "Runs the program on a virtual display, clock and sound device.\n"
        "\n"
        "Running:\n"
        "  -- ARG...          the program's command line is \"vexmoor.exe\" ARG... (joined by blanks)\n"
        "  --cmdline TEXT     the whole command line, verbatim\n"
        "  --script FILE      input script: lines 'FRAME EVENT'; EVENT is esc, space, pause,\n"
        "                     lbutton, rbutton, altf4, deactivate, activate, key:0xNN, quit:N,\n"
        "                     lose:surface, lose:sound or lose:sound:fill (lost at the next\n"
        "                     notification, before the player's fill); '#' starts a comment\n"
        "  --frames N         stop after N presented frames (exit code 124)\n"
        "  --seconds S        stop after S seconds of virtual time (exit code 124)\n"
        "  --refresh HZ       vertical blanks per second (default 60)\n"
        "  --clock-start MS   timeGetTime at start (default 60000)\n"
        "  --poll-cost US     virtual microseconds an empty PeekMessageA costs (default 50)\n"
        "  --watchdog S       real seconds a created thread may run without waiting (default 30)\n"
        "\n"
        "Faults:\n"
        "  --refuse WxHxB     the display refuses this mode (repeatable)\n"
        "  --nosound-device   there is no sound device (DirectSoundCreate fails)\n"
        "  --fail STEP        make a platform step fail (repeatable); STEP@N fails only its Nth\n"
        "                     call (from 1); CreateEvent.K fails call K counted from 0;\n"
        "                     GlobalAlloc.N fails call N counted from 1. Steps:\n";
    for (const std::string& name : FaultStepNames()) text += "                       " + name + "\n";
    text +=
        "\n"
        "Capture:\n"
        "  --raw FILE|-       per presented frame: the picture's palette indices, then 768 palette bytes\n"
        "  --rgb FILE|-       per presented frame: RGB24, one frame per vertical blank (ffmpeg -f rawvideo\n"
        "                     -pix_fmt rgb24 -s WxH -framerate 60 -i FILE; the --refresh rate if given)\n"
        "  --png DIR          write the frames that --keep names as DIR/frame-NNNNN.png\n"
        "  --keep N,N,...     frame numbers for --png (from 1)\n"
        "  --wav FILE         the sound that plays, as a WAV file in the stream's format\n"
        "  --trace FILE|-     one line per notable platform call, with the virtual time\n"
        "  --counts           report live objects at exit on standard error\n"
        "  --verbose          --counts, and a line about how the run ended\n"
        "  --dump-assets DIR  write the built-in data as files and exit\n"
        "  --help             this text\n"
        "\n"
        "A value may also follow its option after '=' (--frames=600); --refuse and --fail may be\n"
        "repeated, the other options given once.\n"
        "\n"
        "Exit code: the program's ExitProcess code; 124 when --frames or --seconds stopped the run;\n"
        "125 when the program would wait for ever; 1 when a capture or the trace could not be\n"
        "written; 2 for a bad option or script line, or an output that cannot be written.\n";
    return text;
}

ParseResult ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    Config& c = options.config;
    OutputFiles& files = options.outputs;
    bool haveCommandLine = false;
    std::string scriptPath;
    tools::OptionReader reader{{"--script", "--frames", "--seconds", "--refresh", "--refuse", "--fail", "--raw",
                               "--png", "--keep", "--rgb", "--wav", "--cmdline", "--dump-assets", "--trace",
                               "--clock-start", "--poll-cost", "--watchdog"},
                              {"--refuse", "--fail"},
                              {}};
    for (int i = 1; i < argc; ++i) {
        const std::string whole = argv[i];
        std::string option, value;
        const tools::OptionReader::Result read = reader.Read(argc, argv, i, option, value);
        if (read == tools::OptionReader::ValueNotTaken) {
            const bool flag = option == "--help" || option == "--nosound-device" || option == "--counts" ||
                              option == "--verbose";
            error = "unknown option \"" + whole + "\" (" + (flag ? option + " takes no value; " : "") + "see --help)";
            return ParseResult::Error;
        }
        if (read == tools::OptionReader::ValueMissing) {
            error = option + ": a value is missing";
            return ParseResult::Error;
        }
        if (read == tools::OptionReader::Repeated) {
            error = option + ": given twice (only --refuse and --fail may be repeated)";
            return ParseResult::Error;
        }
        if (option == "--") {
            if (haveCommandLine) {
                error = "--: the command line was already given by --cmdline";
                return ParseResult::Error;
            }
            c.commandLine = "\"vexmoor.exe\"";
            for (int j = i + 1; j < argc; ++j) c.commandLine += std::string(" ") + argv[j];
            break;
        }
        if (option == "--help" || option == "-h") return ParseResult::Help;
        if (option == "--nosound-device") {
            c.noSoundDevice = true;
            continue;
        }
        if (option == "--counts") {
            c.counts = true;
            continue;
        }
        if (option == "--verbose") {
            c.verbose = true;
            continue;
        }
        if (read != tools::OptionReader::Value) {
            error = "unknown option \"" + option + "\" (see --help)";
            return ParseResult::Error;
        }
        const std::string bad = option + ": \"" + value + "\" ";
        uint64_t number = 0;
        static const char* const withPath[] = {"--script", "--raw", "--png", "--rgb", "--wav", "--dump-assets",
                                               "--trace"};
        bool takesPath = false;
        for (const char* name : withPath) takesPath = takesPath || option == name;
        if (takesPath && value.empty()) {
            error = option + ": the file name is empty";
            return ParseResult::Error;
        }
        if (option == "--script") {
            scriptPath = value;
        } else if (option == "--frames") {
            if (!ParseNumber(value, 0xFFFFFFFFull, number) || number == 0) {
                error = bad + "is not a frame count from 1 to 4294967295";
                return ParseResult::Error;
            }
            c.frameLimit = number;
        } else if (option == "--seconds") {
            if (!ParseSeconds(value, c.timeLimitUs)) {
                error = bad + "is not a number of seconds from 0.000001 to 1000000";
                return ParseResult::Error;
            }
        } else if (option == "--refresh") {
            if (!ParseNumber(value, 100000, number) || number == 0) {
                error = bad + "is not a refresh rate from 1 to 100000 Hz";
                return ParseResult::Error;
            }
            c.refreshHz = uint32_t(number);
        } else if (option == "--refuse") {
            Mode mode;
            if (!ParseMode(value, mode)) {
                error = bad + "is not a mode WIDTHxHEIGHTxBITS";
                return ParseResult::Error;
            }
            c.refused.push_back(mode);
        } else if (option == "--fail") {
            FailRule rule;
            if (!ParseFail(value, rule)) {
                error = bad + "is not a known step (see --help)";
                return ParseResult::Error;
            }
            c.failures.push_back(rule);
        } else if (option == "--raw") {
            files.raw = value;
        } else if (option == "--rgb") {
            files.rgb = value;
        } else if (option == "--png") {
            files.pngDir = value;
        } else if (option == "--wav") {
            files.wav = value;
        } else if (option == "--trace") {
            files.trace = value;
        } else if (option == "--keep") {
            std::istringstream items(value);
            std::string item;
            while (std::getline(items, item, ',')) {
                if (!ParseNumber(item, 0xFFFFFFFFull, number) || number == 0) {
                    error = bad + "is not a list of frame numbers N,N,... from 1";
                    return ParseResult::Error;
                }
                files.keepFrames.push_back(uint32_t(number));
            }
            if (files.keepFrames.empty() || value.back() == ',') {
                error = bad + "is not a list of frame numbers N,N,... from 1";
                return ParseResult::Error;
            }
        } else if (option == "--cmdline") {
            c.commandLine = value;
            haveCommandLine = true;
        } else if (option == "--dump-assets") {
            options.dumpDir = value;
        } else if (option == "--clock-start") {
            if (!ParseNumber(value, 0xFFFFFFFFull, number)) {
                error = bad + "is not a time in milliseconds from 0 to 4294967295";
                return ParseResult::Error;
            }
            c.clockStartMs = number;
        } else if (option == "--poll-cost") {
            if (!ParseNumber(value, 1000000, number) || number == 0) {
                error = bad + "is not a number of microseconds from 1 to 1000000";
                return ParseResult::Error;
            }
            c.pollCostUs = uint32_t(number);
        } else if (option == "--watchdog") {
            if (!ParseNumber(value, 100000, number) || number == 0) {
                error = bad + "is not a number of seconds from 1 to 100000";
                return ParseResult::Error;
            }
            c.watchdogSeconds = uint32_t(number);
        }
    }
    if (!files.keepFrames.empty() && files.pngDir.empty()) {
        error = "--keep: needs --png DIR";
        return ParseResult::Error;
    }
    if (!scriptPath.empty()) {
        // "-" is a file name here, not standard input.
        const std::string path = scriptPath == "-" ? "./-" : scriptPath;
        std::vector<uint8_t> bytes;
        std::string reason;
        if (!tools::ReadWholeFile(path, MaxScriptBytes, bytes, reason)) {
            error = "--script: cannot read " + scriptPath + reason.substr(std::string("cannot read " + path).size());
            return ParseResult::Error;
        }
        if (!ParseScript(std::string(bytes.begin(), bytes.end()), scriptPath, c.script, error))
            return ParseResult::Error;
    }
    return options.dumpDir.empty() ? ParseResult::Run : ParseResult::DumpAssets;
}

}  // namespace headless
