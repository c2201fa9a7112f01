#include "tests/fuzz/load_and_play.h"

#include "player/mix_vector.h"
#include "player/player.h"
#include "player/render.h"
#include "tools/render/session.h"

namespace fuzz {
namespace {

// Low rates: a few thousand frames then cover dozens of ticks; the higher
// ones make most steps shorter than a frame (the interpolating loops).
constexpr uint32_t Rates[] = {4000, 8000, 11025, 22050};
// 7 is what the program plays with; 0 is silence and the largest wrap.
constexpr uint32_t Amplifications[] = {7, 0, 1, 3, 31, 255, 4096, 0xFFFFFFFFu};
static_assert(sizeof(Rates) / sizeof(Rates[0]) == 4, "two bits of rate");
static_assert(sizeof(Amplifications) / sizeof(Amplifications[0]) == 8, "three bits of amplification");

constexpr uint32_t TicksPlayed = 48;
constexpr uint32_t MostFrames = 6000;
constexpr uint32_t MostBytesPerFrame = 4;  // 16-bit stereo
uint8_t Pcm[MostFrames * MostBytesPerFrame];

// The pitch tables are the same for every input: built on the first.
bool BuildTablesOnce() {
    BuildPitchTables();
    return true;
}

}  // namespace

bool LoadAndPlay(const uint8_t* data, size_t size) {
    static const bool tablesBuilt = BuildTablesOnce();
    (void)tablesBuilt;
    const uint8_t settings = size > SettingsOffset ? data[SettingsOffset] : 0;
    uint32_t options = LongBuffer | KeepImage;
    if (settings & SettingsStereo) options |= StereoOutput;
    if (!(settings & SettingsEightBit)) options |= SixteenBitOutput;
    const uint32_t rate = Rates[(settings >> SettingsRateShift) & 3];
    const uint32_t amplification = Amplifications[(settings >> SettingsAmplificationShift) & 7];
    // The input itself is the image (kept by the player until End): its
    // buffer is exactly size bytes, so a read past the end is a fault the
    // sanitizers see. Parsed as LoadModule parses it, without the sound
    // output, which no input byte reaches.
    if (ParseModule(data, size, nullptr, rate, options, amplification) != PlayerOk) return false;
#if VEXMOOR_VECTOR_MIX
    static const uint8_t fastest = ChooseMixPath();
    const uint8_t path = MixPath;
    MixPath = (settings & SettingsPlainMix) ? MixPathPlain : fastest;
#endif
    render::Begin();
    const uint64_t ticks = uint64_t(TicksPlayed) * Song.SamplesPerTick;
    MixFrames(Pcm, ticks < MostFrames ? uint32_t(ticks) : MostFrames);
    render::End();
#if VEXMOOR_VECTOR_MIX
    MixPath = path;  // the caller's choice again (the replay test shares a process)
#endif
    return true;
}

}  // namespace fuzz
