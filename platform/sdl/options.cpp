// The executable's options: parsed once at process start.
#include "platform/sdl/options.h"

#include <cstdlib>

namespace sdlhost {

const char UsageText[] =
    "usage: vexmoor [--window] [--refuse WxHxB]... [--] [-h | -? | -nos | -nok]\n"
    "  --window         run in a window instead of the full screen\n"
    "  --refuse WxHxB   the display turns this mode down (e.g. 320x240x8)\n"
    "  --help           this text\n"
    "  --version        the version (given alone)\n"
    "Arguments after --, and arguments that are not options of vexmoor, are\n"
    "the intro's own command line.\n";

namespace {

// An empty argument needs quotes too: as bare blanks it would vanish when the line is split again.
bool NeedsQuotes(const std::string& argument) {
    if (argument.empty()) return true;
    return argument.find_first_of(" \t\"") != std::string::npos;
}

// The C runtime's rules: backslashes are literal unless they precede a quote.
void AppendQuoted(std::string& line, const std::string& argument) {
    line += '"';
    // Length of the current run of backslashes, held back until the next character shows whether
    // they must be escaped.
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Doubles the run and adds one for the quote itself: one backslash before a quote
            // becomes three, read back as a backslash and a literal quote.
            line.append(backslashes * 2 + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        backslashes = 0;
        line += c;
    }
    // The closing quote follows, so a trailing run is doubled; otherwise its last backslash would
    // escape that quote and the argument would run on.
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string BuildCommandLine(const std::string& programPath,
                             const std::vector<std::string>& arguments) {
    std::string line = "\"";
    // A path never holds a quote on Windows; one here would end
    // the quoted path early, so it is left out.
    for (char c : programPath) {
        if (c != '"') line += c;
    }
    line += '"';
    for (const std::string& argument : arguments) {
        line += ' ';
        if (NeedsQuotes(argument)) {
            AppendQuoted(line, argument);
        } else {
            line += argument;
        }
    }
    return line;
}

ParseResult ParseHostOptions(int argc, const char* const* argv, HostOptions& options,
                             std::string& message) {
    std::vector<std::string> programArguments;
    bool ownOptions = true;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // A prefix test at position 0. An argument such as -nos goes to the program without ending
        // the executable's options: a --window after it still counts.
        if (!ownOptions || argument.rfind("--", 0) != 0) {
            programArguments.push_back(argument);
            continue;
        }
        // The first -- is dropped; a second one reaches the program like any other argument.
        if (argument == "--") {
            ownOptions = false;
        } else if (argument == "--window") {
            options.windowed = true;
        } else if (argument == "--help") {
            // Returns at once: later arguments go unchecked and commandLine is not built.
            return ParseResult::Usage;
        } else if (argument == "--refuse" || argument.rfind("--refuse=", 0) == 0) {
            std::string value;
            if (argument == "--refuse") {
                if (i + 1 >= argc) {
                    message = "--refuse needs a mode such as 320x240x8";
                    return ParseResult::Error;
                }
                // Taking the value here moves i past it, so the loop does not see it as an
                // argument of its own.
                value = argv[++i];
            } else {
                // Skips the 9 characters of --refuse= and leaves 320x240x8, for example.
                value = argument.substr(9);
            }
            emulation::DisplayMode mode;
            if (!emulation::ParseMode(value.data(), value.data() + value.size(), mode)) {
                message = "--refuse: not a mode WxHxB: " + value;
                return ParseResult::Error;
            }
            options.refused.push_back(mode);
        } else {
            message = "unknown option " + argument + " (the intro's own options follow --)";
            return ParseResult::Error;
        }
    }
    options.commandLine = BuildCommandLine(argc > 0 ? argv[0] : "vexmoor", programArguments);
    return ParseResult::Run;
}

}  // namespace sdlhost
