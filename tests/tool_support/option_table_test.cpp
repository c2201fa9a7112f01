// A tool's option table: what its rows take and refuse, the help they print,
// and the numbers and seconds every tool reads the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/support/tool_support.h"

namespace {

struct Picked {
    std::string out;
    std::vector<std::string> modes;
    bool loud = false;
    uint64_t count = 0;
    tools::Stop stop = tools::Stop::None;
};

using Row = tools::Option<Picked>;
const std::vector<Row> Rows = tools::WithHelpAndVersion<Picked>({
    {"--out", "-o", tools::ValueKind::File, "FILE", false, "where it goes",
     [](Picked& p, const std::string& v, std::string&) { return p.out = v, true; }},
    {nullptr, nullptr, tools::ValueKind::None, nullptr, false, "More:", nullptr},
    {"--mode", nullptr, tools::ValueKind::Text, "M", true, "a mode (repeatable),\nas often as wanted",
     [](Picked& p, const std::string& v, std::string&) { return p.modes.push_back(v), true; }},
    {"--count", nullptr, tools::ValueKind::Text, "N", false, "1 to 9",
     [](Picked& p, const std::string& v, std::string& e) {
         return tools::ParseNumber(v, 1, 9, p.count) || (e = "not 1 to 9", false);
     }},
    {"--loud", nullptr, tools::ValueKind::None, nullptr, false, "louder",
     [](Picked& p, const std::string&, std::string&) { return p.loud = true; }},
});

}  // namespace

TEST(OptionTable, RowsTakeTheirValuesAndNameWhatTheyRefuse) {
    using Outcome = tools::OptionOutcome;
    const struct {
        std::vector<const char*> argv;  // after the program's name
        Outcome last;                   // what the last option read met
        std::string lastName;
    } cases[] = {
        {{"-o", "a.wav", "--mode=x", "--mode", "y", "--count", "3", "--loud"}, Outcome::Taken, "--loud"},
        {{"--out="}, Outcome::EmptyFile, "--out"},
        {{"--out", "a", "-o", "b"}, Outcome::Repeated, "-o"},
        {{"--count", "10"}, Outcome::Refused, "--count"},
        {{"--count"}, Outcome::ValueMissing, "--count"},
        {{"--loud=1"}, Outcome::ValueNotTaken, "--loud"},
        {{"--quiet"}, Outcome::Unknown, "--quiet"},
        {{"--quiet=1"}, Outcome::ValueNotTaken, "--quiet"},
        {{"-h"}, Outcome::Taken, "-h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv[0]);
        std::vector<const char*> argv{"tool"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        tools::OptionReader reader = tools::ReaderFor(Rows);
        Picked picked;
        Outcome outcome = Outcome::Taken;
        std::string name, value, error;
        const Row* row = nullptr;
        for (int i = 1; i < int(argv.size()) && outcome == Outcome::Taken; ++i)
            outcome = tools::ReadOption(Rows, reader, int(argv.size()), argv.data(), i, picked, name, value, row,
                                        error);
        EXPECT_EQ(outcome, c.last);
        EXPECT_EQ(name, c.lastName);
        EXPECT_EQ(row != nullptr, c.lastName != "--quiet") << "the row of a known name";
        if (outcome == Outcome::Refused) EXPECT_EQ(error, "not 1 to 9");
        if (c.last == Outcome::Taken && c.lastName == "--loud") {
            EXPECT_EQ(picked.out, "a.wav");
            EXPECT_EQ(picked.modes, (std::vector<std::string>{"x", "y"}));
            EXPECT_EQ(picked.count, 3u);
            EXPECT_TRUE(picked.loud);
        }
        if (c.lastName == "-h") EXPECT_EQ(picked.stop, tools::Stop::Help);
    }
}

TEST(OptionTable, TheHelpIsTheRowsInOrder) {
    EXPECT_EQ(tools::OptionsHelp(Rows, 18),
              "  -o, --out FILE  where it goes\n"
              "\n"
              "More:\n"
              "  --mode M        a mode (repeatable),\n"
              "                  as often as wanted\n"
              "  --count N       1 to 9\n"
              "  --loud          louder\n"
              "  -h, --help      this text, then exit\n"
              "  --version       the version, then exit\n");
}

TEST(OptionTable, OneOperandBesideTheOptions) {
    const struct {
        std::vector<const char*> argv;
        bool read;
        std::string operandOrReason;
    } cases[] = {
        {{"in.wav", "--loud"}, true, "in.wav"},
        {{"-", "--count=2"}, true, "-"},
        {{"--loud", "-h", "--bogus"}, true, ""},  // --help stops the reading
        {{"--version", "a", "b"}, true, ""},
        {{}, false, "no input given"},
        {{"a", "b"}, false, "one input only, but got a and b"},
        {{"a", "--bogus"}, false, "unknown option --bogus"},
        {{"a", "--loud=2"}, false, "unknown option --loud=2"},
        {{"a", "--out"}, false, "--out needs a file name"},
        {{"a", "--out="}, false, "--out needs a file name"},
        {{"a", "--count"}, false, "--count needs a value"},
        {{"a", "--count", "1", "--count=2"}, false, "--count is given twice"},
        {{"a", "--count", "0"}, false, "not 1 to 9"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"tool"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        SCOPED_TRACE(c.operandOrReason);
        Picked picked;
        std::string operand, reason;
        const bool read =
            tools::ReadOperandAndOptions(int(argv.size()), argv.data(), Rows, "input", picked, operand, reason);
        EXPECT_EQ(read, c.read) << reason;
        EXPECT_EQ(read ? operand : reason, c.operandOrReason);
    }
}

TEST(OptionTable, NumbersAndSecondsAreDigitsAlone) {
    const struct {
        const char* text;
        bool number;  // a whole number of 0..1000
        bool seconds;  // seconds of 0..1000
        double value;
    } cases[] = {
        {"0", true, true, 0},        {"1000", true, true, 1000},  {"1001", false, false, 0},
        {"1.5", false, true, 1.5},   {".5", false, true, 0.5},    {"2e2", false, true, 200},
        {"", false, false, 0},       {"-1", false, false, 0},     {"+1", false, false, 0},
        {" 1", false, false, 0},     {"1 ", false, false, 0},     {"0x10", false, false, 0},
        {"nan", false, false, 0},    {"inf", false, false, 0},    {"1e999", false, false, 0},
        {"99999999999999999999999", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint64_t number = 0;
        double seconds = -1;
        EXPECT_EQ(tools::ParseNumber(c.text, 0, 1000, number), c.number);
        EXPECT_EQ(tools::ParseSeconds(c.text, 1000, seconds), c.seconds);
        if (c.number) EXPECT_EQ(double(number), c.value);
        if (c.seconds) EXPECT_EQ(seconds, c.value);
    }
    uint64_t key = 0;
    EXPECT_TRUE(tools::ParseNumber("FF", 1, 255, key, 16));
    EXPECT_EQ(key, 255u);
    EXPECT_FALSE(tools::ParseNumber("0", 1, 255, key, 16)) << "below the least";
}
