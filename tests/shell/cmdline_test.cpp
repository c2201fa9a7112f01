// The command-line scan: fixed-length, case-sensitive comparisons after the
// quoted program path, never reading past the end of the text.
#include <gtest/gtest.h>

#include <string>

#include "shell/cmdline.h"

namespace {

struct ScanCase {
    const char* line;
    CommandOption expected;
};

const ScanCase ScanCases[] = {
    {"\"C:\\intro\\vexmoor.exe\"", CommandOption::None},
    {"\"vexmoor.exe\" ", CommandOption::None},
    {"\"vexmoor.exe\" -nos", CommandOption::NoSound},
    {"\"vexmoor.exe\" -nok", CommandOption::NoKeys},
    {"\"vexmoor.exe\" -h", CommandOption::Help},
    {"\"vexmoor.exe\" -?", CommandOption::Help},
    {"\"vexmoor.exe\" -nosound", CommandOption::NoSound},  // four characters compared
    {"\"vexmoor.exe\" -hello", CommandOption::Help},       // two characters compared
    {"\"vexmoor.exe\" -NOS", CommandOption::None},         // case-sensitive
    {"\"vexmoor.exe\" -H", CommandOption::None},
    {"\"vexmoor.exe\" -nos -nok", CommandOption::NoSound},  // only the first option
    {"\"vexmoor.exe\" -nok -nos", CommandOption::NoKeys},
    {"\"vexmoor.exe\"  -nos", CommandOption::None},  // two blanks: reads from the second
    {"\"vexmoor.exe\"x-nos", CommandOption::NoSound},  // any separator character
    {"vexmoor.exe -nos", CommandOption::None},        // no quotes: no option
    {"\"vexmoor.exe -nos", CommandOption::None},      // unterminated quote
    {"\"vexmoor.exe\" -n", CommandOption::None},      // text ends inside the option
    {"\"vexmoor.exe\" -no", CommandOption::None},
    {"\"vexmoor.exe\" -", CommandOption::None},
    {"\"\" -nos", CommandOption::NoSound},  // an empty path is still a quoted path
    {"\"", CommandOption::None},
    {"", CommandOption::None},
};

TEST(CommandLine, RecognisesOneOptionAfterTheQuotedPath) {
    for (const ScanCase& c : ScanCases) {
        EXPECT_EQ(ScanCommandLine(c.line), c.expected) << "command line: [" << c.line << "]";
    }
}

TEST(CommandLine, ClosingQuoteIsLookedForWithinTheFirst512Characters) {
    std::string path(511, 'a');
    EXPECT_EQ(ScanCommandLine(("\"" + path + "\" -nos").c_str()), CommandOption::NoSound);
    std::string longer(513, 'a');
    EXPECT_EQ(ScanCommandLine(("\"" + longer + "\" -nos").c_str()), CommandOption::None);
}

// A line of 100 000 characters, with and without quotes: the scan stays
// within the text (AddressSanitizer builds check the bounds).
TEST(CommandLine, HugeLinesAreScannedWithinTheirEnd) {
    std::string huge(100000, 'x');
    EXPECT_EQ(ScanCommandLine(huge.c_str()), CommandOption::None);
    std::string quoted = "\"" + huge;
    EXPECT_EQ(ScanCommandLine(quoted.c_str()), CommandOption::None);
    std::string ending = "\"abc\"";  // ends right after the closing quote
    char exact[6];
    std::copy(ending.begin(), ending.end(), exact);
    exact[5] = 0;
    EXPECT_EQ(ScanCommandLine(exact), CommandOption::None);
}

}  // namespace
