// The run as the viewer saw it, for a test to replay on the headless runner:
// with VEXMOOR_SDL_RECORD=FOLDER, FOLDER/frames.rgb gets every picture the
// vertical blanks presented (the mode's size, RGB, read back from the
// window), from the first program frame on, and FOLDER/input.script the
// keys and buttons in the headless script's words, each with the number of
// the frame they came before.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sdl/backend.h"

namespace sdlhost {
namespace {

std::FILE* Frames = nullptr;
std::FILE* Script = nullptr;
uint32_t Presents = 0;  // vertical blanks so far
std::vector<uint8_t> Picture;

}  // namespace

void StartRecording() {
    const char* folder = SDL_getenv("VEXMOOR_SDL_RECORD");
    if (folder == nullptr || Frames != nullptr) return;
    Frames = std::fopen((std::string(folder) + "/frames.rgb").c_str(), "wb");
    Script = std::fopen((std::string(folder) + "/input.script").c_str(), "w");
    if (Frames == nullptr || Script == nullptr) {
        std::fprintf(stderr, "vexmoor: cannot record into %s\n", folder);
        return;
    }
    KeepShownPictures(true);
}

// The first blank shows the set-up's fill; from the second on, each shows
// the frame unlocked before it: that is the headless runner's frame
// Presents - 1.
void RecordFrame() {
    if (Frames == nullptr || ++Presents < 2) return;
    const emulation::DisplayMode mode = emulation::CurrentMode();
    if (!ReadShownPicture(Picture, mode.width, mode.height)) return;
    if (std::fwrite(Picture.data(), 1, Picture.size(), Frames) != Picture.size() || std::fflush(Frames) != 0) {
        std::fprintf(stderr, "vexmoor: cannot write the recorded frames\n");
        std::fclose(Frames);
        Frames = nullptr;
    }
}

void RecordInput(plat::UINT message, plat::WPARAM wParam) {
    if (Script == nullptr) return;
    // Queued now, taken before the next frame: the frames presented so far plus one.
    const unsigned frame = Presents + 1;
    if (message == plat::WM_LBUTTONDOWN) {
        std::fprintf(Script, "%u lbutton\n", frame);
    } else if (message == plat::WM_RBUTTONDOWN) {
        std::fprintf(Script, "%u rbutton\n", frame);
    } else if (message == plat::WM_KEYDOWN) {
        std::fprintf(Script, "%u key:0x%02X\n", frame, unsigned(wParam));
    }
    std::fflush(Script);
}

}  // namespace sdlhost
