// The encoder of the built-in data's packed streams (format in
// assets/packed/unpack.h): an optimal parse that spends the fewest bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> PackBytes(const uint8_t* data, size_t size);
