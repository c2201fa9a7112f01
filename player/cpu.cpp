// The CPU check that picks the mixer's loops (native builds; the Windows
// exe has the plain loops alone), and the start-up race that picks the
// nearest voices' AVX-512 blocks or others per step class.
#include "player/mix_vector.h"

#if VEXMOOR_VECTOR_MIX
#include <chrono>
#include <cstdlib>
#include <cstring>

uint8_t MixPath = MixPathUnchosen;
// Until a race says otherwise: what AMD's Zen 5 measured (0.08, 0.10 and
// 0.12 ns a voice-frame for the windows against AVX2's 0.14, 0.18 and
// 0.24; the gather 0.3 against the plain loop's 0.5 at a step of 9.3).
bool WideNearestFaster[NearestClasses] = {true, true, true, true};

namespace {
// One class's race: a step inside it, frames enough for a tenth of a
// microsecond, a few runs of each kernel taken alternately (the least
// time of each counts: a run the system interrupted is never the least).
constexpr uint64_t RaceSteps[NearestClasses] = {0x15F5C28F5ull, 0x29999999Aull, 0x44CCCCCCDull, 0x94CCCCCCDull};
constexpr uint32_t RaceFrames = 256;
constexpr uint32_t RaceRuns = 3;
constexpr uint32_t RaceSampleFrames = 10 * RaceFrames + 256;  // a step below ten, and the windows' reach
int16_t RaceSample[RaceSampleFrames + 1];  // silence: the values do not change the time
int32_t RaceOut[2 * RaceFrames];

using NearestKernel = uint32_t (*)(const int16_t* base, uint64_t& pos, uint64_t step, uint64_t lastIndex,
                                   uint32_t frames, uint32_t left, uint32_t right, int32_t* out);

// What the AVX2 path does with a step past its windows: frame by frame, as
// the plain loop.
uint32_t FrameByFrame(const int16_t* base, uint64_t& pos, uint64_t step, uint64_t, uint32_t frames, uint32_t left,
                      uint32_t, int32_t* out) {
    uint64_t p = pos;
    for (uint32_t n = 0; n < frames; ++n, p += step)
        out[n] = static_cast<int32_t>(static_cast<uint32_t>(out[n]) + static_cast<uint32_t>(base[p >> FracBits]) * left);
    pos = p;
    return frames;
}

int64_t RaceRun(NearestKernel kernel, uint64_t step) {
    uint64_t pos = 0;
    const auto start = std::chrono::steady_clock::now();
    kernel(RaceSample, pos, step, RaceSampleFrames, RaceFrames, 1, 1, RaceOut);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// Each class's AVX-512 blocks against what the AVX2 path runs there.
void RaceNearestKernels() {
    for (uint32_t c = 0; c < NearestClasses; ++c) {
        WideNearestFaster[c] = true;  // the wide blocks run while raced
        const NearestKernel other = c + 1 < NearestClasses ? MixNearestBlocksAvx2<false, false> : FrameByFrame;
        int64_t wide = INT64_MAX, rival = INT64_MAX;
        for (uint32_t run = 0; run < RaceRuns; ++run) {
            const int64_t w = RaceRun(MixNearestWideBlocks<false, false>, RaceSteps[c]);
            const int64_t r = RaceRun(other, RaceSteps[c]);
            if (w < wide) wide = w;
            if (r < rival) rival = r;
        }
        WideNearestFaster[c] = wide <= rival;
    }
}
}  // namespace

bool VectorMixAvailable() { return __builtin_cpu_supports("avx2"); }
bool WideMixAvailable() { return VectorMixAvailable() && __builtin_cpu_supports("avx512f"); }

uint8_t ChooseMixPath() {
    const char* plain = std::getenv("VEXMOOR_PLAIN_MIX");
    if (plain && std::strcmp(plain, "1") == 0) return MixPathPlain;
    const char* kind = std::getenv("VEXMOOR_MIX");
    const bool avx2Only = kind && std::strcmp(kind, "avx2") == 0;
    if (WideMixAvailable() && !avx2Only) {
        static bool raced = false;
        if (!raced) RaceNearestKernels();
        raced = true;
        return MixPathWide;
    }
    return VectorMixAvailable() ? MixPathVector : MixPathPlain;
}
#endif
