// The native executable's entry: its own options, then the program.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sdl/backend.h"
#include "platform/sdl/options.h"
#include "shell/entry.h"

namespace {

// SDL falls back to its off-screen driver when no display can be opened:
// the music would then play with nothing shown and no key to end it. Unless
// a driver was asked for by name, a run needs a display it can open.
bool DisplayUsable() {
    if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) return true;
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const bool named = (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
    const char* driver = nullptr;
    if (sdlhost::StartSubsystem(SDL_INIT_VIDEO)) driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) {
        return true;
    }
    if (!named) {
        std::fputs("vexmoor: no display: DISPLAY is not set\n", stderr);
    } else if (x11 != nullptr && *x11 != 0) {
        std::fprintf(stderr, "vexmoor: cannot open the display \"%s\" (DISPLAY)\n", x11);
    } else {
        std::fprintf(stderr, "vexmoor: cannot open the display \"%s\" (WAYLAND_DISPLAY)\n", wayland);
    }
    return false;
}

extern "C" void IgnoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound server SDL falls back to ALSA, whose library writes every
// step of its failure to stderr (eight lines when there is no card); the
// sound backend says it in one line of its own instead. This is the library
// SDL loads later, kept loaded with its error handler set.
void QuietSoundLibrary() {
    if (SDL_getenv("VEXMOOR_SDL_VERBOSE") != nullptr) return;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr) setHandler(IgnoreSoundLibraryError);
}

}  // namespace

int main(int argc, char** argv) {
    std::string message;
    switch (sdlhost::ParseHostOptions(argc, argv, sdlhost::Options, message)) {
        case sdlhost::ParseResult::Usage:
            std::fputs(sdlhost::UsageText, stdout);
            return 0;
        case sdlhost::ParseResult::Error:
            std::fprintf(stderr, "vexmoor: %s\ntry --help\n", message.c_str());
            return 2;
        case sdlhost::ParseResult::Run:
            break;
    }
    // Whole pixels when scaling; the full-screen picture gives way (is
    // minimised) when another program takes the focus, like the Windows
    // exe's exclusive mode; the desktop's compositor stays out of the way.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (!sdlhost::Options.windowed) SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "Vexmoor Intro");
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "vexmoor: %s\n", SDL_GetError());
        return 1;
    }
    if (!DisplayUsable()) return 1;
    QuietSoundLibrary();
    ProgramEntry();
}
