// The loader's two number-to-text conversions.
#include <gtest/gtest.h>

#include <string>

#include "shell/decimal.h"

namespace {

// DigitBuffer is read as exactly ten characters, so the comparison does not rely on a terminator
// after them.
std::string Digits() { return std::string(DigitBuffer, DigitBuffer + 10); }

TEST(Decimal, TenDigitsZeroPaddedMostSignificantFirst) {
    const struct {
        uint32_t n;
        const char* digits;
    } cases[] = {
        {0, "0000000000"},          {1, "0000000001"},          {61, "0000000061"},
        {24696, "0000024696"},      {4294967295u, "4294967295"}, {1000000000u, "1000000000"},
    };
    for (const auto& c : cases) {
        FormatDecimal10(c.n);
        EXPECT_EQ(Digits(), c.digits) << c.n;
    }
}

// Zeros are dropped only at the front of the last four digits: 10005 leaves 0005 and gives 5, and
// 0 gives no characters, so end equals text.
TEST(Decimal, AppendWritesTheLastFourDigitsWithoutLeadingZeros) {
    const struct {
        uint32_t n;
        const char* text;
    } cases[] = {
        {320, "320"}, {8, "8"}, {0, ""}, {640, "640"}, {12345, "2345"}, {10005, "5"}, {1000, "1000"},
    };
    for (const auto& c : cases) {
        FormatDecimal10(c.n);
        const std::string tenDigits = Digits();
        // The # fill gives *end a known value: at most four digits are expected, so a # must still
        // follow them.
        char text[8] = "#######";
        char* end = AppendDecimal(c.n, text);
        EXPECT_EQ(std::string(text, end), c.text) << c.n;
        EXPECT_EQ(*end, '#') << "wrote past its digits for " << c.n;
        EXPECT_EQ(Digits(), tenDigits) << "DigitBuffer keeps the ten digits of " << c.n;
    }
}

}  // namespace
