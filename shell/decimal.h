// Numbers as decimal text for the status line.
#pragma once

#include <cstdint>

extern char DigitBuffer[10];  // ten decimal digits, most significant first, no terminator

// n as ten digits into DigitBuffer, leading zeros kept.
void FormatDecimal10(uint32_t n);
// Appends the last four decimal digits of n without leading zeros at text;
// returns the position after the last character written (0 writes nothing).
char* AppendDecimal(uint32_t n, char* text);
