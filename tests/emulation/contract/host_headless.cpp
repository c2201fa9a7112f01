// The contract on the headless backend: a fresh configuration per case,
// virtual time; what is shown is the capture of the presented frame.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/headless/headless.h"
#include "tests/emulation/contract/contract.h"

namespace contract {
namespace {

headless::Config gConfig;
std::string gCapture;

}  // namespace

const char* const BackendName = "headless";
const Case* const BackendCases = nullptr;
const size_t BackendCaseCount = 0;

void Fresh() {
    if (gCapture.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/contract-XXXXXX";
        if (!mkdtemp(&folder[0])) std::abort();
        gCapture = folder + "/shown.rgb";
        std::atexit([] {
            std::remove(gCapture.c_str());
            rmdir(gCapture.substr(0, gCapture.rfind('/')).c_str());
        });
    }
    gConfig = headless::Config{};
    gConfig.rgbPath = gCapture;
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

// The frame is captured when the main loop notes it presented; the capture
// file is complete once the backend is configured afresh.
bool Shown(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    plat::NoteFramePresented();
    headless::Configure(headless::Config{});
    std::FILE* in = std::fopen(gCapture.c_str(), "rb");
    if (!in) return false;
    rgb.assign(size_t(width) * height * 3, 0);
    std::fseek(in, -long(rgb.size()), SEEK_END);
    const bool read = std::fread(rgb.data(), 1, rgb.size(), in) == rgb.size();
    std::fclose(in);
    return read;
}

}  // namespace contract
