#include "shell/cmdline.h"

#include <cstdint>

namespace {

// The closing quote of the program path is looked for this far at most.
constexpr int PathScanLimit = 512;

// True when the characters at text begin with word. Stops at the first
// difference, so the end of text (a 0) is never passed.
bool StartsWith(const char* text, const char* word) {
    for (; *word != 0; ++text, ++word) {
        if (*text != *word) return false;
    }
    return true;
}

}  // namespace

CommandOption ScanCommandLine(const char* text) {
    if (text == nullptr || text[0] == 0) return CommandOption::None;
    const char* p = text + 1;  // the opening quote, whatever it is
    int looked = 0;
    while (*p != '"') {
        if (*p == 0 || ++looked > PathScanLimit) return CommandOption::None;
        ++p;
    }
    ++p;                                   // the closing quote
    if (*p == 0) return CommandOption::None;
    ++p;                                   // the separator after the path
    if (StartsWith(p, "-?") || StartsWith(p, "-h")) return CommandOption::Help;
    if (StartsWith(p, "-nos")) return CommandOption::NoSound;
    if (StartsWith(p, "-nok")) return CommandOption::NoKeys;
    return CommandOption::None;
}
