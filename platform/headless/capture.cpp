// Capture of what the viewer sees and hears.
//
// The picture of a frame is the primary surface and the display palette as
// they are at the Unlock after the copy; it is written out when the main
// loop notes the frame as presented (NoteFramePresented), so there is one
// picture per presented frame (a frame without an Unlock repeats the last
// picture). --raw: per frame width x height index bytes (no pitch padding),
// then 768 palette bytes. --rgb: width x height x 3 bytes. --png with
// --keep: frame-NNNNN.png of the kept frame numbers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/backend.h"
#include "platform/headless/image_writers.h"

namespace headless {
namespace {

std::FILE* gRaw = nullptr;
std::FILE* gRgb = nullptr;
WavWriter gWav;
bool gWavFormatKnown = false;
std::mutex& gWavLock = *new std::mutex;  // the player thread may write at exit

uint32_t gWidth = 0, gHeight = 0;
std::vector<uint8_t> gPicture;  // width x height indices
uint8_t gPalette[768];
bool gHavePicture = false;

std::FILE* OpenOutput(const std::string& path) {
    if (path == "-") return stdout;
    return std::fopen(path.c_str(), "wb");
}

void CloseOutput(std::FILE*& file) {
    if (!file) return;
    if (file == stdout) std::fflush(stdout);
    else std::fclose(file);
    file = nullptr;
}

}  // namespace

bool OpenCaptures(std::string& error) {
    if (!gConfig.rawPath.empty() && !(gRaw = OpenOutput(gConfig.rawPath))) {
        error = "--raw: cannot write " + gConfig.rawPath;
        return false;
    }
    if (!gConfig.rgbPath.empty() && !(gRgb = OpenOutput(gConfig.rgbPath))) {
        error = "--rgb: cannot write " + gConfig.rgbPath;
        return false;
    }
    if (!gConfig.pngDir.empty()) {
        // The folder is made if need be; a path that cannot be one is refused
        // before the run instead of failing frame by frame.
        std::error_code ignored;
        std::filesystem::create_directories(gConfig.pngDir, ignored);
        if (!std::filesystem::is_directory(gConfig.pngDir)) {
            error = "--png: cannot make the folder " + gConfig.pngDir;
            return false;
        }
    }
    if (!gConfig.wavPath.empty()) {
        std::FILE* probe = std::fopen(gConfig.wavPath.c_str(), "wb");
        if (!probe) {
            error = "--wav: cannot write " + gConfig.wavPath;
            return false;
        }
        std::fclose(probe);
    }
    return true;
}

void CaptureUnlockedFrame(const uint8_t* pixels, int32_t pitch, uint32_t width, uint32_t height,
                          const uint8_t* palette768) {
    gWidth = width;
    gHeight = height;
    gPicture.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(gPicture.data() + size_t(y) * width, pixels + size_t(y) * pitch, width);
    }
    std::memcpy(gPalette, palette768, 768);
    gHavePicture = true;
}

void CaptureNoteFrame(uint32_t frame) {
    if (!gHavePicture) return;
    if (gRaw) {
        std::fwrite(gPicture.data(), 1, gPicture.size(), gRaw);
        std::fwrite(gPalette, 1, 768, gRaw);
    }
    if (gRgb) {
        std::vector<uint8_t> rgb(gPicture.size() * 3);
        for (size_t i = 0; i < gPicture.size(); ++i) std::memcpy(&rgb[3 * i], &gPalette[3 * gPicture[i]], 3);
        std::fwrite(rgb.data(), 1, rgb.size(), gRgb);
    }
    if (!gConfig.pngDir.empty()) {
        const auto& keep = gConfig.keepFrames;
        if (std::find(keep.begin(), keep.end(), frame) != keep.end()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05u.png", frame);
            if (!WritePng(gConfig.pngDir + name, gWidth, gHeight, gPicture.data(), gPalette)) {
                std::fprintf(stderr, "vexmoor-headless: cannot write %s%s\n", gConfig.pngDir.c_str(), name);
            }
        }
    }
}

void CaptureSoundFormat(const plat::WAVEFORMATEX& format) {
    std::lock_guard<std::mutex> hold(gWavLock);
    if (gConfig.wavPath.empty() || gWavFormatKnown) return;
    gWavFormatKnown = gWav.Open(gConfig.wavPath, format);
}

void CaptureSoundBytes(const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> hold(gWavLock);
    gWav.Append(bytes, count);
}

void FinishCaptures() {
    CloseOutput(gRaw);
    CloseOutput(gRgb);
    std::lock_guard<std::mutex> hold(gWavLock);
    if (!gConfig.wavPath.empty() && !gWavFormatKnown) {
        // Nothing ever played: an empty file in the program's stream format.
        gWavFormatKnown = gWav.Open(gConfig.wavPath, plat::WAVEFORMATEX{1, 1, 44100, 88200, 2, 16, 0});
    }
    gWav.Finish();
}

void ResetCaptures() {
    FinishCaptures();
    gWavFormatKnown = false;
    gHavePicture = false;
    gPicture.clear();
    gWidth = gHeight = 0;
}

}  // namespace headless
