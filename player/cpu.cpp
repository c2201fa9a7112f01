// The CPU check that picks the mixer's loops.
#include <cstdlib>
#include <cstring>

#include "player/mix_vector.h"

uint8_t MixPath = MixPathUnchosen;

bool VectorMixAvailable() {
#if VEXMOOR_VECTOR_MIX
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

uint8_t ChooseMixPath() {
    const char* plain = std::getenv("VEXMOOR_PLAIN_MIX");
    if (plain && std::strcmp(plain, "1") == 0) return MixPathPlain;
    return VectorMixAvailable() ? MixPathVector : MixPathPlain;
}
