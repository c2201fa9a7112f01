// The executable's options and the input script.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/support/tool_support.h"
#include "tools/headless/options.h"

namespace headless {
namespace {

bool ParseNumber(const std::string& text, uint64_t maximum, uint64_t& value, int base = 10) {
    return tools::ParseNumber(text, 0, maximum, value, base);
}

// Virtual time is whole microseconds: seconds written with at most six
// decimals ("1.5"), above 0 and at most 1000000.
bool ParseMicroseconds(const std::string& text, uint64_t& micros) {
    const size_t dot = text.find('.');
    const size_t decimals = dot == std::string::npos ? 0 : text.size() - dot - 1;
    double seconds = 0;
    if (text.find_first_not_of("0123456789.") != std::string::npos || dot == 0 ||
        (dot != std::string::npos && (decimals == 0 || decimals > 6)) || !tools::ParseSeconds(text, 1000000, seconds))
        return false;
    // Exact: six decimals of at most 1000000 are far inside a double's precision.
    micros = uint64_t(std::llround(seconds * 1e6));
    return micros > 0;
}

// Hands the text on as a pointer range, so the accepted form of a mode is decided in
// emulation::ParseMode.
bool ParseMode(const std::string& text, Mode& mode) {
    return emulation::ParseMode(text.data(), text.data() + text.size(), mode);
}

// Turns a --fail value into a step index and a call number. The two dotted forms are tried first;
// otherwise the text is a step name, with or without "@N". In the rule, calls count from 1 and 0
// stands for every call.
bool ParseFail(const std::string& text, FailRule& rule) {
    const auto& names = FaultStepNames();
    // Finds a step's position in FaultStepNames, which is how a rule refers to it. Both names it
    // is called with must stay in that list, since one that is not found yields 0, the first step.
    auto index = [&](const char* name) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return uint32_t(i);
        }
        return uint32_t(0);
    };
    uint64_t call = 0;
    // The counted forms: CreateEvent.K (call K from 0), GlobalAlloc.N (call N from 1).
    if (text.rfind("CreateEvent.", 0) == 0) {
        // 12 is the length of "CreateEvent.", and of "GlobalAlloc." below.
        if (!ParseNumber(text.substr(12), 1000000, call)) return false;
        // Moves from counting at 0 to counting at 1: CreateEvent.0 becomes call 1, the same rule
        // as CreateEvent@1.
        rule = FailRule{index("CreateEvent"), uint32_t(call + 1)};
        return true;
    }
    if (text.rfind("GlobalAlloc.", 0) == 0) {
        // Call 0 must be refused, because in the rule it would mean every call.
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
            // Without an "@" call is still 0, so the step fails each time.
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
    // The backslash is escaped too, as \x5C, so a literal "\x41" in the script cannot be mistaken
    // for an escaped byte.
    std::string shown;
    // As unsigned char, a byte from 0x80 up stays positive and prints as two hex digits, not as a
    // sign-extended number.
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
// Events that carry no value, matched by their full text. The ones with a value, key: and quit:,
// are parsed in ParseScript; a name added here belongs in HelpText as well.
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
};

}  // namespace

// Reads the script line by line, adds each event to the vector and sorts at the end. It stops at
// the first bad line with a message of the form "file:line: ..."; events from the lines before it
// are then still in the vector, unsorted.
bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptEvent>& events,
                 std::string& error) {
    std::istringstream lines(text);
    std::string line;
    uint32_t number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        // getline removes only the line feed, so a file with CRLF line ends still has the carriage
        // return here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Cutting before the words are split lets a comment follow an event: "10 esc # leave"
        // becomes "10 esc ".
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string frameText, eventText, extra;
        if (!(words >> frameText)) continue;  // blank or comment
        const std::string where = fileName + ":" + std::to_string(number) + ": ";
        uint64_t frame = 0;
        // Frames count from 1, and the limit keeps the conversion to 32 bits below from losing
        // anything.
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
        // Esc only fills the field; an event is stored only after one of the matches below has set
        // known, and with it the kind.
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
            // Takes a lower-case "0x" and one or two hex digits, so key:0x1B gives 27 and key:0x5
            // gives 5. The prefix is checked here because ParseNumber gets the digits alone.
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
            // Unlike a key code, 0 is allowed here: it is a valid exit code.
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

namespace {

// What the command line sets: the options, and what is read after it.
struct Reading {
    Options& options;
    std::string scriptPath;
    bool haveCommandLine = false;
    tools::Stop stop = tools::Stop::None;
};

bool Refuse(const char* why, std::string& error) {
    error = why;
    return false;
}

Config& ConfigOf(Reading& r) {
    return r.options.config;
}

bool SetKeep(Reading& r, const std::string& value, std::string& error) {
    std::vector<uint32_t>& keep = r.options.outputs.keepFrames;
    std::istringstream items(value);
    std::string item;
    uint64_t number = 0;
    bool numbers = true;
    while (numbers && std::getline(items, item, ',')) {
        numbers = ParseNumber(item, 0xFFFFFFFFull, number) && number != 0;
        if (numbers) keep.push_back(uint32_t(number));
    }
    return (numbers && !keep.empty() && value.back() != ',') ||
           Refuse("is not a list of frame numbers N,N,... from 1", error);
}

std::string FailHelp() {
    std::string help =
        "make a platform step fail (repeatable); STEP@N fails only its Nth\n"
        "call (from 1); CreateEvent.K fails call K counted from 0;\n"
        "GlobalAlloc.N fails call N counted from 1. Steps:";
    for (const std::string& name : FaultStepNames()) help += "\n  " + name;
    return help;
}

using Row = tools::Option<Reading>;
constexpr auto None = tools::ValueKind::None;
constexpr auto Text = tools::ValueKind::Text;
constexpr auto File = tools::ValueKind::File;
constexpr size_t HelpColumn = 21;

// The options in the order of the help. "--" is read before the table: its
// row is the help's.
const std::vector<Row>& Table() {
    static const std::vector<Row> rows = tools::WithHelpAndVersion<Reading>({
        {nullptr, nullptr, None, nullptr, false, "Running:", nullptr},
        {"--", nullptr, None, "ARG...", false, "the program's command line is \"vexmoor.exe\" ARG... (joined by blanks)",
         nullptr},
        {"--cmdline", nullptr, Text, "TEXT", false, "the whole command line, verbatim",
         [](Reading& r, const std::string& v, std::string&) {
             ConfigOf(r).commandLine = v;
             return r.haveCommandLine = true;
         }},
        {"--script", nullptr, File, "FILE", false,
         "input script: lines 'FRAME EVENT'; EVENT is esc, space, pause,\n"
         "lbutton, rbutton, altf4, deactivate, activate, key:0xNN, quit:N,\n"
         "lose:surface or lose:sound; '#' starts a comment",
         [](Reading& r, const std::string& v, std::string&) { return r.scriptPath = v, true; }},
        {"--frames", nullptr, Text, "N", false, "stop after N presented frames (exit code 124)",
         [](Reading& r, const std::string& v, std::string& e) {
             return tools::ParseNumberInto(v, 1, 0xFFFFFFFFull, ConfigOf(r).frameLimit) || Refuse("is not a frame count from 1 to 4294967295", e);
         }},
        {"--seconds", nullptr, Text, "S", false, "stop after S seconds of virtual time (exit code 124)",
         [](Reading& r, const std::string& v, std::string& e) {
             return ParseMicroseconds(v, ConfigOf(r).timeLimitUs) ||
                    Refuse("is not a number of seconds from 0.000001 to 1000000", e);
         }},
        {"--refresh", nullptr, Text, "HZ", false, "vertical blanks per second (default 60)",
         [](Reading& r, const std::string& v, std::string& e) {
             return tools::ParseNumberInto(v, 1, 100000, ConfigOf(r).refreshHz) || Refuse("is not a refresh rate from 1 to 100000 Hz", e);
         }},
        {"--clock-start", nullptr, Text, "MS", false, "timeGetTime at start (default 60000)",
         [](Reading& r, const std::string& v, std::string& e) {
             return tools::ParseNumberInto(v, 0, 0xFFFFFFFFull, ConfigOf(r).clockStartMs) || Refuse("is not a time in milliseconds from 0 to 4294967295", e);
         }},
        {"--poll-cost", nullptr, Text, "US", false, "virtual microseconds an empty PeekMessageA costs (default 50)",
         [](Reading& r, const std::string& v, std::string& e) {
             return tools::ParseNumberInto(v, 1, 1000000, ConfigOf(r).pollCostUs) || Refuse("is not a number of microseconds from 1 to 1000000", e);
         }},
        {"--watchdog", nullptr, Text, "S", false, "real seconds a created thread may run without waiting (default 30)",
         [](Reading& r, const std::string& v, std::string& e) {
             return tools::ParseNumberInto(v, 1, 100000, ConfigOf(r).watchdogSeconds) || Refuse("is not a number of seconds from 1 to 100000", e);
         }},
        {nullptr, nullptr, None, nullptr, false, "Faults:", nullptr},
        {"--refuse", nullptr, Text, "WxHxB", true, "the display refuses this mode (repeatable)",
         [](Reading& r, const std::string& v, std::string& e) {
             Mode mode;
             return ParseMode(v, mode) ? (ConfigOf(r).refused.push_back(mode), true)
                                       : Refuse("is not a mode WIDTHxHEIGHTxBITS", e);
         }},
        {"--nosound-device", nullptr, None, nullptr, false, "there is no sound device (DirectSoundCreate fails)",
         [](Reading& r, const std::string&, std::string&) { return ConfigOf(r).noSoundDevice = true; }},
        {"--fail", nullptr, Text, "STEP", true, FailHelp(),
         [](Reading& r, const std::string& v, std::string& e) {
             FailRule rule;
             return ParseFail(v, rule) ? (ConfigOf(r).failures.push_back(rule), true)
                                       : Refuse("is not a known step (see --help)", e);
         }},
        {nullptr, nullptr, None, nullptr, false, "Capture:", nullptr},
        {"--raw", nullptr, File, "FILE|-", false,
         "per presented frame: the picture's palette indices, then 768 palette bytes",
         [](Reading& r, const std::string& v, std::string&) { return r.options.outputs.raw = v, true; }},
        {"--rgb", nullptr, File, "FILE|-", false,
         "per presented frame: RGB24, one frame per vertical blank (ffmpeg -f rawvideo\n"
         "-pix_fmt rgb24 -s WxH -framerate 60 -i FILE; the --refresh rate if given)",
         [](Reading& r, const std::string& v, std::string&) { return r.options.outputs.rgb = v, true; }},
        {"--png", nullptr, File, "DIR", false, "write the frames that --keep names as DIR/frame-NNNNN.png",
         [](Reading& r, const std::string& v, std::string&) { return r.options.outputs.pngDir = v, true; }},
        {"--keep", nullptr, Text, "N,N,...", false, "frame numbers for --png (from 1)", SetKeep},
        {"--wav", nullptr, File, "FILE", false, "the sound that plays, as a WAV file in the stream's format",
         [](Reading& r, const std::string& v, std::string&) { return r.options.outputs.wav = v, true; }},
        {"--trace", nullptr, File, "FILE|-", false, "one line per notable platform call, with the virtual time",
         [](Reading& r, const std::string& v, std::string&) { return r.options.outputs.trace = v, true; }},
        {"--counts", nullptr, None, nullptr, false, "report live objects at exit on standard error",
         [](Reading& r, const std::string&, std::string&) { return ConfigOf(r).counts = true; }},
        {"--verbose", nullptr, None, nullptr, false, "--counts, and a line about how the run ended",
         [](Reading& r, const std::string&, std::string&) { return ConfigOf(r).verbose = true; }},
        {"--dump-assets", nullptr, File, "DIR", false, "write the built-in data as files and exit",
         [](Reading& r, const std::string& v, std::string&) { return r.options.dumpDir = v, true; }},
    }, "this text", "the version");
    return rows;
}

// "--refuse and --fail": the options that may be given more than once.
std::string RepeatableOptions() {
    std::string names;
    for (const Row& row : Table())
        if (row.name && row.repeatable) names += (names.empty() ? "" : " and ") + std::string(row.name);
    return names;
}

}  // namespace

std::string HelpText() {
    return "usage: vexmoor-headless [OPTION]... [-- PROGRAM ARGUMENTS]\n"
           "Runs the program on a virtual display, clock and sound device.\n" +
           tools::OptionsHelp(Table(), HelpColumn) +
           "\n"
           "A value may also follow its option after '=' (--frames=600); " + RepeatableOptions() +
           " may be\n"
           "repeated, the other options given once.\n"
           "\n"
           "Exit code: the program's ExitProcess code; 124 when --frames or --seconds stopped the run;\n"
           "125 when the program would wait for ever; 1 when a capture or the trace could not be\n"
           "written; 2 for a bad option or script line, or an output that cannot be written.\n";
}

ParseResult ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    Config& c = options.config;
    OutputFiles& files = options.outputs;
    Reading reading{options, {}, false, tools::Stop::None};
    tools::OptionReader reader = tools::ReaderFor(Table());
    for (int i = 1; i < argc; ++i) {
        const std::string whole = argv[i];
        if (whole == "--") {
            if (reading.haveCommandLine) {
                error = "--: the command line was already given by --cmdline";
                return ParseResult::Error;
            }
            c.commandLine = "\"vexmoor.exe\"";
            for (int j = i + 1; j < argc; ++j) c.commandLine += std::string(" ") + argv[j];
            break;
        }
        std::string option, value, reason;
        const Row* row = nullptr;
        switch (tools::ReadOption(Table(), reader, argc, argv, i, reading, option, value, row, reason)) {
            case tools::OptionOutcome::Taken: break;
            case tools::OptionOutcome::ValueNotTaken:
                error = "unknown option \"" + whole + "\" (" + (row ? option + " takes no value; " : "") + "see --help)";
                return ParseResult::Error;
            case tools::OptionOutcome::ValueMissing: error = option + ": a value is missing"; return ParseResult::Error;
            case tools::OptionOutcome::Repeated:
                error = option + ": given twice (only " + RepeatableOptions() + " may be repeated)";
                return ParseResult::Error;
            case tools::OptionOutcome::Unknown:
                error = "unknown option \"" + option + "\" (see --help)";
                return ParseResult::Error;
            case tools::OptionOutcome::EmptyFile: error = option + ": the file name is empty"; return ParseResult::Error;
            case tools::OptionOutcome::Refused:
                error = option + ": \"" + value + "\" " + reason;
                return ParseResult::Error;
        }
        if (reading.stop != tools::Stop::None)
            return reading.stop == tools::Stop::Help ? ParseResult::Help : ParseResult::Version;
    }
    if (!files.keepFrames.empty() && files.pngDir.empty()) {
        error = "--keep: needs --png DIR";
        return ParseResult::Error;
    }
    const std::string& scriptPath = reading.scriptPath;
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
