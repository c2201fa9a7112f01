// The run as the viewer saw it, for a test to replay on the headless runner:
// with VEXMOOR_SDL_RECORD=FOLDER, FOLDER/frames.rgb gets every picture the
// vertical blanks presented (the mode's size, RGB, read back from the
// window), from the first program frame on, and FOLDER/input.script the
// keys and buttons in the headless script's words, each with the number of
// the frame they came before. FOLDER/shown.txt has a line per picture: the
// program's frame it shows, the microseconds since the mode was set when it
// was shown, the sound frames the device had taken by then, and the CRC-32
// of its RGB bytes. VEXMOOR_SDL_RECORD_PICTURES=0 leaves frames.rgb empty
// (a long run's pictures are then known by their CRC alone), and
// VEXMOOR_SDL_RECORD_UNCHECKED=X0,Y0,X1,Y1 blacks out that rectangle
// (inclusive) before the CRC: the status line's frame-rate digits, which
// count real time where the headless run counts its virtual time.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulation/kernel.h"
#include "platform/sdl/backend.h"

namespace sdlhost {
namespace {

std::FILE* Frames = nullptr;
std::FILE* Script = nullptr;
std::FILE* Shown = nullptr;
bool KeepPictures = true;
struct Area {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty unless asked for
} Unchecked;
uint64_t ModeSetMicros = 0;
std::vector<uint8_t> Picture;

// CRC-32 (the zlib polynomial, reflected), by a table made once.
uint32_t Crc32(const uint8_t* bytes, size_t count) {
    static uint32_t table[256];
    if (table[1] == 0) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void StopRecording(const char* what) {
    std::fprintf(stderr, "vexmoor: cannot write the recorded %s\n", what);
    if (Frames != nullptr) std::fclose(Frames);
    if (Shown != nullptr) std::fclose(Shown);
    Frames = Shown = nullptr;
}

}  // namespace

void StartRecording() {
    const char* folder = SDL_getenv("VEXMOOR_SDL_RECORD");
    if (folder == nullptr || Frames != nullptr) return;
    Frames = std::fopen((std::string(folder) + "/frames.rgb").c_str(), "wb");
    Script = std::fopen((std::string(folder) + "/input.script").c_str(), "w");
    Shown = std::fopen((std::string(folder) + "/shown.txt").c_str(), "w");
    const char* pictures = SDL_getenv("VEXMOOR_SDL_RECORD_PICTURES");
    KeepPictures = pictures == nullptr || std::strcmp(pictures, "0") != 0;
    if (const char* area = SDL_getenv("VEXMOOR_SDL_RECORD_UNCHECKED")) {
        Area asked;
        if (std::sscanf(area, "%d,%d,%d,%d", &asked.x0, &asked.y0, &asked.x1, &asked.y1) == 4) Unchecked = asked;
    }
    if (Frames == nullptr || Script == nullptr || Shown == nullptr) {
        std::fprintf(stderr, "vexmoor: cannot record into %s\n", folder);
        return;
    }
    KeepShownPictures(true);
}

void NoteModeSet(uint64_t micros) { ModeSetMicros = micros; }

// Frame 0 is the set-up's fill; frame n is the headless runner's frame n.
void RecordFrame(uint32_t frame) {
    if (Frames == nullptr || frame < 1) return;
    const uint64_t now = emulation::KernelNowMicros();
    const emulation::DisplayMode mode = emulation::CurrentMode();
    if (!ReadShownPicture(Picture, mode.width, mode.height)) return;
    if (KeepPictures && (std::fwrite(Picture.data(), 1, Picture.size(), Frames) != Picture.size() ||
                         std::fflush(Frames) != 0)) {
        StopRecording("frames");
        return;
    }
    for (int y = std::max(Unchecked.y0, 0); y <= Unchecked.y1 && y < int(mode.height); ++y) {
        for (int x = std::max(Unchecked.x0, 0); x <= Unchecked.x1 && x < int(mode.width); ++x) {
            std::memset(&Picture[(size_t(y) * mode.width + size_t(x)) * 3], 0, 3);
        }
    }
    if (std::fprintf(Shown, "%u %llu %llu %lu\n", frame, static_cast<unsigned long long>(now - ModeSetMicros),
                     static_cast<unsigned long long>(SoundFramesTaken()),
                     static_cast<unsigned long>(Crc32(Picture.data(), Picture.size()))) < 0 ||
        std::fflush(Shown) != 0) {
        StopRecording("frame times");
    }
}

void RecordInput(plat::UINT message, plat::WPARAM wParam) {
    if (Script == nullptr) return;
    // Queued now, taken before the next frame: the blanks waited for so far plus one.
    const unsigned frame = BlankWaitsSoFar() + 1;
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
