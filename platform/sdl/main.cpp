// The native executable's entry: its own options, then the program.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/sdl/backend.h"
#include "platform/sdl/options.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    std::string message;
    switch (sdlhost::ParseHostOptions(argc, argv, sdlhost::Options, message)) {
        case sdlhost::ParseResult::Usage:
            std::fputs(sdlhost::UsageText, stdout);
            return 0;
        case sdlhost::ParseResult::Error:
            std::fprintf(stderr, "vexmoor: %s\n%s", message.c_str(), sdlhost::UsageText);
            return 2;
        case sdlhost::ParseResult::Run:
            break;
    }
    // Whole pixels when scaling; the full-screen picture gives way (is
    // minimised) when another program takes the focus, like the original's
    // exclusive mode; the desktop's compositor stays out of the way.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (!sdlhost::Options.windowed) SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "Vexmoor Intro");
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "vexmoor: %s\n", SDL_GetError());
        return 1;
    }
    ProgramEntry();
}
