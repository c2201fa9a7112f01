// The CPU check that picks the mixer's loops (native builds; the Windows
// exe has the plain loops alone).
#include "player/mix_vector.h"

#if VEXMOOR_VECTOR_MIX
#include <cstdlib>
#include <cstring>

uint8_t MixPath = MixPathUnchosen;
// Set by ChooseMixPath: see there.
bool WideGatherFaster[2] = {false, false};

bool VectorMixAvailable() { return __builtin_cpu_supports("avx2"); }
bool WideMixAvailable() { return VectorMixAvailable() && __builtin_cpu_supports("avx512f"); }

uint8_t ChooseMixPath() {
    const char* plain = std::getenv("VEXMOOR_PLAIN_MIX");
    if (plain && std::strcmp(plain, "1") == 0) return MixPathPlain;
    const char* kind = std::getenv("VEXMOOR_MIX");
    const bool avx2Only = kind && std::strcmp(kind, "avx2") == 0;
    if (WideMixAvailable() && !avx2Only) {
        // Past the windows, fixed per maker, as measured at a step of 9.3
        // (ns a voice-frame): on AMD's Zen 5 the gather 0.49 against frame by
        // frame's 0.46 mono, 0.57 against 0.68 stereo (one gather feeds
        // both sides). Elsewhere frame by frame: the microcode that closes
        // Intel's gather data sampling fault makes gathers several times
        // slower there, and no other core was measured.
        const bool amd = __builtin_cpu_is("amd");
        WideGatherFaster[0] = false;
        WideGatherFaster[1] = amd;
        return MixPathWide;
    }
    return VectorMixAvailable() ? MixPathVector : MixPathPlain;
}
#endif
