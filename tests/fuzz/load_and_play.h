// What the fuzzer does with one input, also replayed by the regression test:
// load it, and when it loads, play a few seconds in every output kind.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {
void LoadAndPlay(const uint8_t* data, size_t size);
}
