#include "tests/fuzz/load_and_play.h"

#include <cstdlib>
#include <cstring>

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
// About one input in this many (by its last byte and its length, so that
// the longest inputs, which the fuzzer makes often, are not all picked) is
// also played in pieces, as the render tool's threads play it, and must
// come out the same.
constexpr size_t PiecesEvery = 8;
uint8_t PiecesPcm[MostFrames * MostBytesPerFrame];
Voice Copies[MaxChannels];

// The voices moved on without mixing, and mixed from their copies: the
// bytes of MixFrames, or the process stops here for the fuzzer to report.
void PlayInPieces(const uint8_t* data, size_t size, uint32_t rate, uint32_t options, uint32_t amplification,
                  uint32_t frames) {
    if (ParseModule(data, size, nullptr, rate, options, amplification) != PlayerOk) std::abort();
    render::Begin();
    uint8_t* out = PiecesPcm;
    for (uint32_t left = frames; left > 0;) {
        uint32_t copied = 0;
        const uint32_t chunk = SkipChunk(left, Copies, copied);
        out = MixCopies(Copies, copied, chunk, MixAccumulator, out, nullptr);
        left -= chunk;
    }
    const size_t bytes = size_t(out - PiecesPcm);
    const bool same = bytes == size_t(frames) * render::BytesPerFrame() && std::memcmp(Pcm, PiecesPcm, bytes) == 0;
    render::End();
    if (!same) std::abort();
}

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
    const uint32_t frames = ticks < MostFrames ? uint32_t(ticks) : MostFrames;
    MixFrames(Pcm, frames);
    render::End();
    if ((size + data[size - 1]) % PiecesEvery == 0) PlayInPieces(data, size, rate, options, amplification, frames);
#if VEXMOOR_VECTOR_MIX
    MixPath = path;  // the caller's choice again (the replay test shares a process)
#endif
    return true;
}

}  // namespace fuzz
