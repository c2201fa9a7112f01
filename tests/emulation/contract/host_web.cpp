// The contract on the page's backend, run in Node: what is shown is the
// picture the backend hands the page in the animation frame after the
// vertical blank (the page's onPicture), kept here.
#include <emscripten.h>

#include "platform/emulation/window_manager.h"
#include "platform/web/backend.h"
#include "tests/emulation/contract/contract.h"

namespace {

std::vector<uint8_t> gPicture;  // RGBA as the page got it
uint32_t gWidth = 0, gHeight = 0;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* ContractPictureBuffer(uint32_t width, uint32_t height) {
    gWidth = width;
    gHeight = height;
    gPicture.assign(size_t(width) * height * 4, 0);
    return gPicture.data();
}

EM_JS(void, ContractWatchPictures, (), {
    Module["onPicture"] = function(rgba, width, height) {
        var at = Module["_ContractPictureBuffer"](width, height);
        HEAPU8.set(rgba, at);
    };
});

namespace contract {

const char* const BackendName = "web";

void Fresh() {
    ContractWatchPictures();
    emulation::ResetDisplay();
    emulation::ResetWindowManager();
    webhost::Options.refusedCount = 0;
    gPicture.clear();
}

void Refuse(const emulation::DisplayMode& mode) {
    if (webhost::Options.refusedCount < webhost::MaxRefusedModes) {
        webhost::Options.refused[webhost::Options.refusedCount++] = mode;
    }
}

bool Shown(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    if (gWidth != width || gHeight != height || gPicture.empty()) return false;
    rgb.resize(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = gPicture[4 * i + c];
    }
    return true;
}

}  // namespace contract
