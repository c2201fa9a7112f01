// The contract table on the SDL backend: SDL's dummy audio driver pulls the
// stream in real time, on its own thread.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "tests/emulation/contract.h"

namespace contract {

void Fresh() { SDL_setenv("SDL_AUDIODRIVER", "dummy", 1); }

void SoundDevicePresent(bool present) { SDL_setenv("SDL_AUDIODRIVER", present ? "dummy" : "no-such-driver", 1); }

}  // namespace contract

int main(int, char**) { return contract::RunAll("sdl") == 0 ? 0 : 1; }
