// The output files of a run.
//
// --raw: per presented frame width x height index bytes (no pitch padding),
// then 768 palette bytes. --rgb: width x height x 3 bytes. --png with --keep:
// frame-NNNNN.png of the kept frame numbers. --wav: the stream's bytes in its
// format. --trace: the backend's lines, each ended by a newline.
//
// The first write error of any capture is kept, and the first of the trace;
// the run then ends with one of them (a capture's first) and exit code 1, at
// the next presented frame or at its end.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "tools/support/output_file.h"
#include "tools/support/writers.h"
#include "tools/headless/outputs.h"

namespace headless {
namespace {

OutputFiles gFiles;

std::FILE* gRaw = nullptr;
std::FILE* gRgb = nullptr;
auto& gRgbBytes = *new std::vector<uint8_t>;  // one frame as RGB: grows with the mode
tools::WavFile gWav;
bool gWavFormatKnown = false;
std::mutex& gWavLock = *new std::mutex;  // the player thread may write at exit

std::mutex& gFailureLock = *new std::mutex;
std::string gFailure;  // "--raw: cannot write PATH: REASON"
std::atomic<bool> gFailed{false};  // gFailure is set: read once a frame without the lock

std::FILE* gTrace = nullptr;
std::mutex& gTraceLock = *new std::mutex;  // used by threads until the process ends
std::string gTraceFailure;                  // the first write error, under the lock
std::atomic<bool> gTraceFailed{false};      // gTraceFailure is set

void NoteFailure(const char* option, const std::string& path, int error) {
    std::lock_guard<std::mutex> hold(gFailureLock);
    if (!gFailure.empty()) return;
    gFailure = std::string(option) + ": cannot write " + (path == "-" ? "standard output" : path) + ": " +
               std::strerror(error ? error : EIO);
    gFailed.store(true, std::memory_order_release);
}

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

// With the trace lock held: the first failure of the stream is kept.
void CheckTrace() {
    if (gTraceFailure.empty() && std::ferror(gTrace))
        gTraceFailure = "--trace: cannot write " + (gFiles.trace == "-" ? std::string("standard error")
                                                                          : gFiles.trace) +
                        ": " + std::strerror(errno ? errno : EIO);
    if (!gTraceFailure.empty()) gTraceFailed.store(true, std::memory_order_release);
}

bool CheckOutputs(std::string& error) {
    const struct {
        const char* option;
        const std::string& path;
    } files[] = {{"--raw", gFiles.raw}, {"--rgb", gFiles.rgb}, {"--wav", gFiles.wav}, {"--trace", gFiles.trace}};
    for (const auto& f : files) {
        if (f.path.empty() || tools::CheckOutputPath(f.path, error)) continue;
        error = std::string(f.option) + ": " + error;
        return false;
    }
    if (!gFiles.pngDir.empty()) {
        // The folder itself is made when the run starts (its parent must
        // exist): a path that cannot be one is refused before the run
        // instead of failing frame by frame.
        struct stat info {};
        const std::string& dir = gFiles.pngDir;
        if (stat(dir.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            error = "--png: cannot make the folder " + dir + ": " + std::strerror(EEXIST);
            return false;
        }
        if (stat(dir.c_str(), &info) != 0 && !tools::CheckOutputPath(dir, error)) {
            error = "--png: cannot make the folder " + dir + error.substr(error.rfind(':'));
            return false;
        }
    }
    return true;
}

bool OpenTrace(std::string& error) {
    if (gFiles.trace.empty()) return true;
    errno = 0;
    gTrace = gFiles.trace == "-" ? stderr : std::fopen(gFiles.trace.c_str(), "w");
    if (!gTrace) error = "--trace: cannot write " + gFiles.trace + ": " + std::strerror(errno ? errno : EIO);
    return gTrace != nullptr;
}

bool OpenCaptures(std::string& error) {
    auto refuse = [&](const char* option, const std::string& path) {
        error = std::string(option) + ": cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    };
    errno = 0;
    if (!gFiles.raw.empty() && !(gRaw = OpenOutput(gFiles.raw))) return refuse("--raw", gFiles.raw);
    if (!gFiles.rgb.empty() && !(gRgb = OpenOutput(gFiles.rgb))) return refuse("--rgb", gFiles.rgb);
    if (!gFiles.pngDir.empty() && mkdir(gFiles.pngDir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "--png: cannot make the folder " + gFiles.pngDir + ": " + std::strerror(errno);
        return false;
    }
    if (!gFiles.wav.empty()) {
        errno = 0;
        std::FILE* probe = std::fopen(gFiles.wav.c_str(), "wb");
        if (!probe) return refuse("--wav", gFiles.wav);
        std::fclose(probe);
    }
    return true;
}

// ---- the hooks

void WriteFrame(const Frame& frame) {
    const size_t count = size_t(frame.width) * frame.height;
    if (gRaw) {
        Write(gRaw, frame.pixels, count, "--raw", gFiles.raw);
        Write(gRaw, frame.palette, 768, "--raw", gFiles.raw);
    }
    if (gRgb) {
        gRgbBytes.resize(count * 3);
        for (size_t i = 0; i < count; ++i) std::memcpy(&gRgbBytes[3 * i], &frame.palette[3 * frame.pixels[i]], 3);
        Write(gRgb, gRgbBytes.data(), gRgbBytes.size(), "--rgb", gFiles.rgb);
    }
    if (!gFiles.pngDir.empty()) {
        const auto& keep = gFiles.keepFrames;
        if (std::find(keep.begin(), keep.end(), frame.number) != keep.end()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05u.png", frame.number);
            errno = 0;
            if (!tools::WriteIndexedPng(gFiles.pngDir + name, frame.width, frame.height, frame.pixels, frame.palette,
                                       256))
                NoteFailure("--png", gFiles.pngDir + name, errno);
        }
    }
}

void WriteSoundFormat(const plat::WAVEFORMATEX& format) {
    std::lock_guard<std::mutex> hold(gWavLock);
    if (gFiles.wav.empty() || gWavFormatKnown) return;
    gWavFormatKnown = gWav.Open(gFiles.wav, tools::WavFormat{format.wFormatTag, format.nChannels,
                                                             format.nSamplesPerSec, format.nAvgBytesPerSec,
                                                             format.nBlockAlign, format.wBitsPerSample});
    if (!gWavFormatKnown) NoteFailure("--wav", gFiles.wav, errno);
}

void WriteSound(const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> hold(gWavLock);
    gWav.Append(bytes, count);
    if (gWav.error) NoteFailure("--wav", gFiles.wav, gWav.error);
}

void WriteTraceLine(const char* line, size_t length) {
    std::lock_guard<std::mutex> hold(gTraceLock);
    if (!gTrace) return;
    errno = 0;
    std::fwrite(line, 1, length, gTrace);
    std::fputc('\n', gTrace);
    CheckTrace();
}

bool OutputFailed() {
    return gFailed.load(std::memory_order_acquire) || gTraceFailed.load(std::memory_order_acquire);
}

// The captures closed, then the trace flushed and closed.
std::string FinishOutputs() {
    CloseOutput(gRaw, "--raw", gFiles.raw);
    CloseOutput(gRgb, "--rgb", gFiles.rgb);
    {
        std::lock_guard<std::mutex> hold(gWavLock);
        if (!gFiles.wav.empty() && !gWavFormatKnown) {
            // Nothing ever played: an empty file in the program's stream format.
            gWavFormatKnown = gWav.Open(gFiles.wav, tools::WavFormat{});  // 16-bit mono 44.1 kHz
            if (!gWavFormatKnown) NoteFailure("--wav", gFiles.wav, errno);
        }
        if (gWav.file && !gWav.Finish()) NoteFailure("--wav", gFiles.wav, gWav.error);
    }
    std::string failure;
    {
        std::lock_guard<std::mutex> hold(gFailureLock);
        failure = gFailure;
    }
    std::lock_guard<std::mutex> hold(gTraceLock);
    if (gTrace) {
        errno = 0;
        std::fflush(gTrace);
        CheckTrace();
        if (gTrace != stderr) std::fclose(gTrace);
        gTrace = nullptr;
    }
    return failure.empty() ? gTraceFailure : failure;
}

}  // namespace

bool OpenOutputs(const OutputFiles& files, Outputs& hooks, std::string& error) {
    gFiles = files;
    if (!CheckOutputs(error) || !OpenTrace(error) || !OpenCaptures(error)) return false;
    // Only what is asked for: the backend keeps no picture nobody writes and
    // formats no trace line nobody reads.
    const bool frames = !files.raw.empty() || !files.rgb.empty() || !files.pngDir.empty();
    const bool sound = !files.wav.empty();
    hooks.frame = frames ? WriteFrame : nullptr;
    hooks.soundFormat = sound ? WriteSoundFormat : nullptr;
    hooks.sound = sound ? WriteSound : nullptr;
    hooks.traceLine = gTrace ? WriteTraceLine : nullptr;
    hooks.failed = OutputFailed;
    hooks.finish = FinishOutputs;
    return true;
}

}  // namespace headless
