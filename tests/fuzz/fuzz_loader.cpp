// libFuzzer entry: arbitrary bytes as a module image.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/load_and_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadAndPlay(data, size);
    return 0;
}
