// Numbers as decimal text: ten fixed digits, or the last four without
// leading zeros.
#include "shell/decimal.h"

char DigitBuffer[10];

void FormatDecimal10(uint32_t n) {
    for (int i = 9; i >= 0; --i) {
        DigitBuffer[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
}

char* AppendDecimal(uint32_t n, char* text) {
    FormatDecimal10(n);
    int i = 6;  // the last four of the ten digits, leading zeros skipped
    while (i < 10 && DigitBuffer[i] == '0') ++i;
    for (; i < 10; ++i) *text++ = DigitBuffer[i];
    return text;
}
