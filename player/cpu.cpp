// The CPU check that picks the mixer's loops (native builds; the Windows
// exe has the plain loops alone).
#include "player/mix_vector.h"

#if VEXMOOR_VECTOR_MIX
#include <cstdlib>
#include <cstring>

uint8_t MixPath = MixPathUnchosen;
bool NearestGatherFaster = true;

bool VectorMixAvailable() { return __builtin_cpu_supports("avx2"); }
bool WideMixAvailable() { return VectorMixAvailable() && __builtin_cpu_supports("avx512f"); }

uint8_t ChooseMixPath() {
    const char* plain = std::getenv("VEXMOOR_PLAIN_MIX");
    if (plain && std::strcmp(plain, "1") == 0) return MixPathPlain;
    const char* kind = std::getenv("VEXMOOR_MIX");
    const bool avx2Only = kind && std::strcmp(kind, "avx2") == 0;
    if (WideMixAvailable() && !avx2Only) return MixPathWide;
    return VectorMixAvailable() ? MixPathVector : MixPathPlain;
}
#endif
