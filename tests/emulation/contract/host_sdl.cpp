// The contract on the SDL backend, on SDL's off-screen video driver and its
// dummy audio driver (which pulls the stream in real time, on its own
// thread): what is shown is read back from the renderer after the vertical
// blank's present.
#include <SDL.h>

#include "platform/emulation/window_manager.h"
#include "platform/sdl/backend.h"
#include "tests/emulation/contract/contract.h"

namespace contract {

const char* const BackendName = "sdl";
const Case* const BackendCases = nullptr;
const size_t BackendCaseCount = 0;

void Fresh() {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    emulation::ResetDisplay();
    emulation::ResetWindowManager();  // the SDL window goes with its renderer
    sdlhost::KeepShownPictures(true);
}

void SoundDevicePresent(bool present) { SDL_setenv("SDL_AUDIODRIVER", present ? "dummy" : "no-such-driver", 1); }

void Refuse(const emulation::DisplayMode& mode) { emulation::RefuseMode(mode); }

bool Shown(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    return sdlhost::ReadShownPicture(rgb, width, height);
}

}  // namespace contract
