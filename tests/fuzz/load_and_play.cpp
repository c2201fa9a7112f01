#include "tests/fuzz/load_and_play.h"

#include <vector>

#include "player/player.h"
#include "player/records.h"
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

constexpr uint64_t TicksPlayed = 48;
constexpr uint64_t MostFrames = 6000;

// The tables and the window are the same for every input: made once.
plat::HWND PrepareOnce() {
    BuildPitchTables();
    plat::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = plat::DefWindowProcA;
    windowClass.lpszClassName = "VexmoorFuzz";
    plat::RegisterClassA(&windowClass);
    return plat::CreateWindowExA(0, "VexmoorFuzz", "fuzz", plat::WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 nullptr, nullptr);
}

}  // namespace

bool LoadAndPlay(const uint8_t* data, size_t size) {
    static const plat::HWND window = PrepareOnce();
    static std::vector<uint8_t> pcm;
    const uint8_t settings = size > SettingsOffset ? data[SettingsOffset] : 0;
    uint32_t options = LongBuffer | KeepImage;
    if (settings & SettingsStereo) options |= StereoOutput;
    if (!(settings & SettingsEightBit)) options |= SixteenBitOutput;
    const uint32_t rate = Rates[(settings >> SettingsRateShift) & 3];
    const uint32_t amplification = Amplifications[(settings >> SettingsAmplificationShift) & 7];
    // The input itself is the image (kept by the player until End): its
    // buffer is exactly size bytes, so a read past the end is a fault the
    // sanitizers see.
    if (LoadModule(data, size, nullptr, window, rate, options, amplification) != 0) return false;
    render::Begin();
    uint64_t frames = TicksPlayed * SamplesPerTick;
    if (frames > MostFrames) frames = MostFrames;
    pcm.clear();
    render::Render(frames, pcm);
    render::End();
    return true;
}

}  // namespace fuzz
