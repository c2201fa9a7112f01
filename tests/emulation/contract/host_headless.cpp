// The contract on the headless backend: a fresh configuration per case,
// virtual time; what is shown is the presented frame the frame hook is handed.
#include <cstring>
#include <string>

#include "platform/headless/headless.h"
#include "tests/emulation/contract/contract.h"

namespace contract {
namespace {

headless::Config gConfig;
std::vector<uint8_t> gShown;  // the last frame handed on, as RGB
uint32_t gShownWidth = 0, gShownHeight = 0;

void KeepShown(const headless::Frame& frame) {
    gShownWidth = frame.width;
    gShownHeight = frame.height;
    gShown.resize(size_t(frame.width) * frame.height * 3);
    for (size_t i = 0; i < size_t(frame.width) * frame.height; ++i)
        std::memcpy(&gShown[3 * i], &frame.palette[3 * frame.pixels[i]], 3);
}

}  // namespace

const char* const BackendName = "headless";
const Case* const BackendCases = nullptr;
const size_t BackendCaseCount = 0;

void Fresh() {
    gShown.clear();
    gShownWidth = gShownHeight = 0;
    gConfig = headless::Config{};
    gConfig.outputs.frame = KeepShown;
    headless::Configure(gConfig);
}

void SoundDevicePresent(bool present) {
    gConfig.noSoundDevice = !present;
    headless::Configure(gConfig);
}

void Refuse(const emulation::DisplayMode& mode) {
    gConfig.refused.push_back(mode);
    headless::Configure(gConfig);
}

// The frame is handed on when the main loop notes it presented.
bool Shown(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    plat::NoteFramePresented();
    if (gShown.empty() || gShownWidth != width || gShownHeight != height) return false;
    rgb = gShown;
    return true;
}

}  // namespace contract
