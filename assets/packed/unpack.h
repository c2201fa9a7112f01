// The decoder of the packed built-in data (the packer is tools/pack).
//
// A stream is one run of tokens, read front to back. Flag bits come from
// flag bytes taken from the stream as they are needed, highest bit first;
// the bytes of literals and offsets sit between them, in the order the
// decoder asks for them.
//   0, byte                  one literal byte
//   1, gamma(h + 1), byte l, gamma(n - 1)
//                            a copy of n >= 2 bytes from offset 256 h + l + 1
//                            back in the output (it may overlap what it makes)
// gamma(v), v >= 1: for each bit of v below its top bit, from high to low,
// a 0 and that bit; then a 1. The stream ends when the output is full.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes a stream that must make exactly targetSize bytes and use every
// stream byte. Never reads outside the stream nor writes outside the target;
// on a malformed stream the target is cleared and the result is false.
bool UnpackStream(const uint8_t* stream, size_t streamSize, uint8_t* target, size_t targetSize);
