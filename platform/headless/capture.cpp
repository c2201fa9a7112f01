// Capture of what the viewer sees and hears.
//
// The picture of a frame is the primary surface and the display palette as
// they are at the Unlock after the copy; it is written out when the main
// loop notes the frame as presented (NoteFramePresented), so there is one
// picture per presented frame (a frame without an Unlock repeats the last
// picture). --raw: per frame width x height index bytes (no pitch padding),
// then 768 palette bytes. --rgb: width x height x 3 bytes. --png with
// --keep: frame-NNNNN.png of the kept frame numbers.
//
// The first write error of any capture is kept; the run then ends with it
// (exit 1) at the next presented frame, or at its end.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/output_file.h"
#include "host/writers.h"
#include "platform/headless/backend.h"

namespace headless {
namespace {

std::FILE* gRaw = nullptr;
std::FILE* gRgb = nullptr;
host::WavFile gWav;
bool gWavFormatKnown = false;
std::mutex& gWavLock = *new std::mutex;  // the player thread may write at exit

std::mutex& gFailureLock = *new std::mutex;
std::string gFailure;  // "--raw: cannot write PATH: REASON"
std::atomic<bool> gFailed{false};  // gFailure is set: read once a frame without the lock

void NoteFailure(const char* option, const std::string& path, int error) {
    std::lock_guard<std::mutex> hold(gFailureLock);
    if (!gFailure.empty()) return;
    gFailure = std::string(option) + ": cannot write " + (path == "-" ? "standard output" : path) + ": " +
               std::strerror(error ? error : EIO);
    gFailed.store(true, std::memory_order_release);
}

uint32_t gWidth = 0, gHeight = 0;
std::vector<uint8_t> gPicture;  // width x height indices
uint8_t gPalette[768];
bool gHavePicture = false;

std::FILE* OpenOutput(const std::string& path) {
    if (path == "-") return stdout;
    return std::fopen(path.c_str(), "wb");
}

void CloseOutput(std::FILE*& file, const char* option, const std::string& path) {
    if (!file) return;
    errno = 0;
    const bool closed = file == stdout ? std::fflush(stdout) == 0 : std::fclose(file) == 0;
    if (!closed) NoteFailure(option, path, errno);
    file = nullptr;
}

void Write(std::FILE* file, const void* bytes, size_t count, const char* option, const std::string& path) {
    errno = 0;
    if (std::fwrite(bytes, 1, count, file) != count) NoteFailure(option, path, errno);
}

}  // namespace

bool CheckOutputs(std::string& error) {
    const struct {
        const char* option;
        const std::string& path;
    } files[] = {{"--raw", gConfig.rawPath}, {"--rgb", gConfig.rgbPath}, {"--wav", gConfig.wavPath},
                 {"--trace", gConfig.tracePath}};
    for (const auto& f : files) {
        if (f.path.empty() || host::CheckOutputPath(f.path, error)) continue;
        error = std::string(f.option) + ": " + error;
        return false;
    }
    if (!gConfig.pngDir.empty()) {
        // The folder itself is made when the run starts (its parent must
        // exist): a path that cannot be one is refused before the run
        // instead of failing frame by frame.
        struct stat info {};
        const std::string& dir = gConfig.pngDir;
        if (stat(dir.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            error = "--png: cannot make the folder " + dir + ": " + std::strerror(EEXIST);
            return false;
        }
        if (stat(dir.c_str(), &info) != 0 && !host::CheckOutputPath(dir, error)) {
            error = "--png: cannot make the folder " + dir + error.substr(error.rfind(':'));
            return false;
        }
    }
    return true;
}

bool OpenCaptures(std::string& error) {
    auto refuse = [&](const char* option, const std::string& path) {
        error = std::string(option) + ": cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    };
    errno = 0;
    if (!gConfig.rawPath.empty() && !(gRaw = OpenOutput(gConfig.rawPath))) return refuse("--raw", gConfig.rawPath);
    if (!gConfig.rgbPath.empty() && !(gRgb = OpenOutput(gConfig.rgbPath))) return refuse("--rgb", gConfig.rgbPath);
    if (!gConfig.pngDir.empty() && mkdir(gConfig.pngDir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "--png: cannot make the folder " + gConfig.pngDir + ": " + std::strerror(errno);
        return false;
    }
    if (!gConfig.wavPath.empty()) {
        errno = 0;
        std::FILE* probe = std::fopen(gConfig.wavPath.c_str(), "wb");
        if (!probe) return refuse("--wav", gConfig.wavPath);
        std::fclose(probe);
    }
    return true;
}

bool CaptureFailed() { return gFailed.load(std::memory_order_acquire); }

std::string CaptureFailure() {
    std::lock_guard<std::mutex> hold(gFailureLock);
    return gFailure;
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
        Write(gRaw, gPicture.data(), gPicture.size(), "--raw", gConfig.rawPath);
        Write(gRaw, gPalette, 768, "--raw", gConfig.rawPath);
    }
    if (gRgb) {
        std::vector<uint8_t> rgb(gPicture.size() * 3);
        for (size_t i = 0; i < gPicture.size(); ++i) std::memcpy(&rgb[3 * i], &gPalette[3 * gPicture[i]], 3);
        Write(gRgb, rgb.data(), rgb.size(), "--rgb", gConfig.rgbPath);
    }
    if (!gConfig.pngDir.empty()) {
        const auto& keep = gConfig.keepFrames;
        if (std::find(keep.begin(), keep.end(), frame) != keep.end()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05u.png", frame);
            errno = 0;
            if (!host::WriteIndexedPng(gConfig.pngDir + name, gWidth, gHeight, gPicture.data(), gPalette, 256))
                NoteFailure("--png", gConfig.pngDir + name, errno);
        }
    }
}

void CaptureSoundFormat(const plat::WAVEFORMATEX& format) {
    std::lock_guard<std::mutex> hold(gWavLock);
    if (gConfig.wavPath.empty() || gWavFormatKnown) return;
    gWavFormatKnown = gWav.Open(gConfig.wavPath, host::WavFormat{format.wFormatTag, format.nChannels,
                                                                  format.nSamplesPerSec, format.nAvgBytesPerSec,
                                                                  format.nBlockAlign, format.wBitsPerSample});
    if (!gWavFormatKnown) NoteFailure("--wav", gConfig.wavPath, errno);
}

void CaptureSoundBytes(const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> hold(gWavLock);
    gWav.Append(bytes, count);
    if (gWav.error) NoteFailure("--wav", gConfig.wavPath, gWav.error);
}

std::string FinishCaptures() {
    CloseOutput(gRaw, "--raw", gConfig.rawPath);
    CloseOutput(gRgb, "--rgb", gConfig.rgbPath);
    std::lock_guard<std::mutex> hold(gWavLock);
    if (!gConfig.wavPath.empty() && !gWavFormatKnown) {
        // Nothing ever played: an empty file in the program's stream format.
        gWavFormatKnown = gWav.Open(gConfig.wavPath, host::WavFormat{});  // 16-bit mono 44.1 kHz
        if (!gWavFormatKnown) NoteFailure("--wav", gConfig.wavPath, errno);
    }
    if (gWav.file && !gWav.Finish()) NoteFailure("--wav", gConfig.wavPath, gWav.error);
    return CaptureFailure();
}

void ResetCaptures() {
    FinishCaptures();
    {
        std::lock_guard<std::mutex> hold(gFailureLock);
        gFailure.clear();
        gFailed.store(false, std::memory_order_release);
    }
    gWavFormatKnown = false;
    gHavePicture = false;
    gPicture.clear();
    gWidth = gHeight = 0;
}

}  // namespace headless
