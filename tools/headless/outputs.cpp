// The output files of a run.
//
// --raw: per presented frame width x height index bytes (no pitch padding),
// then 768 palette bytes. --rgb: width x height x 3 bytes. --png with --keep:
// frame-NNNNN.png of the kept frame numbers. --wav: the stream's bytes in its
// format. --trace: the backend's lines, each ended by a newline.
//
// Each file is written as the render tool writes its output (a new file put
// in place at the end, see tools::OutputFile), and two options never name
// one file. The first write error of any capture is kept, and the first of
// the trace; the run then ends with one of them (a capture's first) and
// exit code 1, at the next presented frame or at its end, and the old
// files stay (a file written in place keeps what was written, a WAV with
// the sizes of its sound).
#include <sys/stat.h>
#include <unistd.h>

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

// Trace lines are written a block at a time (standard error: a line at a
// time, as they come).
constexpr size_t TraceBlockBytes = 1 << 16;
constexpr size_t LongestTraceLine = 512;  // the backend's lines are shorter

tools::OutputFile gRaw, gRgb, gWavOut, gTrace;
bool gRawOpen = false, gRgbOpen = false, gTraceOpen = false;
auto& gRgbBytes = *new std::vector<uint8_t>;  // one frame as RGB: grows with the mode
tools::WavFile gWav;
bool gWavFormatKnown = false;
std::mutex& gWavLock = *new std::mutex;  // the player thread may write at exit

std::mutex& gFailureLock = *new std::mutex;
std::string gFailure;  // "--raw: cannot write PATH: REASON"
std::atomic<bool> gFailed{false};  // gFailure is set: read once a frame without the lock

std::mutex& gTraceLock = *new std::mutex;  // used by threads until the process ends
auto& gTracePending = *new std::string;     // lines not written yet, under the lock
std::string gTraceFailure;                  // the first write error, under the lock
std::atomic<bool> gTraceFailed{false};      // gTraceFailure is set

void NoteFailure(const char* option, const std::string& path, int error) {
    std::lock_guard<std::mutex> hold(gFailureLock);
    if (!gFailure.empty()) return;
    gFailure = std::string(option) + ": cannot write " + (path == "-" ? "standard output" : path) + ": " +
               std::strerror(error ? error : EIO);
    gFailed.store(true, std::memory_order_release);
}

// The first failure of a capture is kept; nothing more is written to it.
void Write(tools::OutputFile& file, const void* bytes, size_t count, const char* option) {
    if (gFailed.load(std::memory_order_acquire)) return;
    std::string error;
    if (!file.Write(bytes, count, error)) {
        std::lock_guard<std::mutex> hold(gFailureLock);
        if (gFailure.empty()) gFailure = std::string(option) + ": " + error;
        gFailed.store(true, std::memory_order_release);
    }
}

// With the trace lock held: what is pending goes out; the first failure of
// the stream is kept.
void FlushTrace() {
    if (gTracePending.empty()) return;
    std::string error;
    if (gTraceFailure.empty() && !gTrace.Write(gTracePending.data(), gTracePending.size(), error)) {
        gTraceFailure = "--trace: " + error;
        gTraceFailed.store(true, std::memory_order_release);
    }
    gTracePending.clear();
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

// Opens one output; the option names it in a failure.
bool OpenOne(tools::OutputFile& file, const std::string& path, const char* option, bool& open,
             std::string& error) {
    if (path.empty()) return true;
    if (!file.Open(path, error)) {
        error = std::string(option) + ": " + error;
        return false;
    }
    open = true;
    return true;
}

void AbandonAll() {
    gRaw.Abandon();
    gRgb.Abandon();
    gWavOut.Abandon();
    gTrace.Abandon();
    gRawOpen = gRgbOpen = gTraceOpen = false;
    gWav.fd = -1;
}

bool OpenFiles(std::string& error) {
    gTrace.standardFd = STDERR_FILENO;
    bool wavOpen = false;
    if (!OpenOne(gTrace, gFiles.trace, "--trace", gTraceOpen, error) ||
        !OpenOne(gRaw, gFiles.raw, "--raw", gRawOpen, error) || !OpenOne(gRgb, gFiles.rgb, "--rgb", gRgbOpen, error) ||
        !OpenOne(gWavOut, gFiles.wav, "--wav", wavOpen, error)) {
        AbandonAll();
        return false;
    }
    // Once open, what the paths are: one file by two names (a new file
    // named twice, or a stream: - and /dev/stdout) is refused.
    const struct {
        const char* option;
        const tools::OutputFile& file;
        bool open;
    } files[] = {{"--raw", gRaw, gRawOpen}, {"--rgb", gRgb, gRgbOpen}, {"--wav", gWavOut, wavOpen},
                 {"--trace", gTrace, gTraceOpen}};
    for (size_t i = 0; i < std::size(files); ++i)
        for (size_t j = i + 1; j < std::size(files); ++j)
            if (files[i].open && files[j].open && files[i].file.SameAs(files[j].file)) {
                error = std::string(files[i].option) + " and " + files[j].option + " name the same file: " +
                        files[i].file.Name();
                AbandonAll();
                return false;
            }
    if (!gFiles.pngDir.empty() && mkdir(gFiles.pngDir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "--png: cannot make the folder " + gFiles.pngDir + ": " + std::strerror(errno);
        AbandonAll();
        return false;
    }
    if (gTraceOpen) gTracePending.reserve(TraceBlockBytes + LongestTraceLine);
    return true;
}

// A signal that ends the run: a WAV written in place gets the sizes of the
// sound it holds (a file put in place at the end is removed instead).
// Only pwrite, as a signal handler may; the count may be a block behind.
void PatchWavOnSignal() {
    const int fd = gWav.fd;
    if (fd < 0 || gWavOut.folder >= 0) return;
    const uint32_t data = gWav.dataBytes;
    const uint32_t sizes[2] = {36 + data, data};  // RIFF size (the header after 8 bytes), data size
    const off_t at[2] = {4, 40};
    for (int i = 0; i < 2; ++i) {
        const uint8_t bytes[4] = {uint8_t(sizes[i]), uint8_t(sizes[i] >> 8), uint8_t(sizes[i] >> 16),
                                  uint8_t(sizes[i] >> 24)};
        if (pwrite(fd, bytes, sizeof bytes, at[i]) != ssize_t(sizeof bytes)) return;
    }
}

// ---- the hooks

void WriteFrame(const Frame& frame) {
    const size_t count = size_t(frame.width) * frame.height;
    if (gRawOpen) {
        Write(gRaw, frame.pixels, count, "--raw");
        Write(gRaw, frame.palette, 768, "--raw");
    }
    if (gRgbOpen) {
        gRgbBytes.resize(count * 3);
        for (size_t i = 0; i < count; ++i) std::memcpy(&gRgbBytes[3 * i], &frame.palette[3 * frame.pixels[i]], 3);
        Write(gRgb, gRgbBytes.data(), gRgbBytes.size(), "--rgb");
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
    gWav.Start(gWavOut.fd, tools::WavFormat{format.wFormatTag, format.nChannels, format.nSamplesPerSec,
                                            format.nAvgBytesPerSec, format.nBlockAlign, format.wBitsPerSample});
    gWavFormatKnown = true;
    if (gWav.error) NoteFailure("--wav", gFiles.wav, gWav.error);
}

void WriteSound(const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> hold(gWavLock);
    gWav.Append(bytes, count);
    if (gWav.error) NoteFailure("--wav", gFiles.wav, gWav.error);
}

void WriteTraceLine(const char* line, size_t length) {
    std::lock_guard<std::mutex> hold(gTraceLock);
    if (!gTraceOpen) return;
    gTracePending.append(line, length);
    gTracePending += '\n';
    if (gFiles.trace == "-" || gTracePending.size() >= TraceBlockBytes) FlushTrace();
}

bool OutputFailed() {
    return gFailed.load(std::memory_order_acquire) || gTraceFailed.load(std::memory_order_acquire);
}

// The captures closed, then the trace flushed and closed; then, when all
// went well, every file put in place, else every new file removed.
std::string FinishOutputs() {
    std::string error;
    auto closeOne = [&](tools::OutputFile& file, bool open, const char* option) {
        if (!open || file.Close(error)) return;
        std::lock_guard<std::mutex> hold(gFailureLock);
        if (gFailure.empty()) gFailure = std::string(option) + ": " + error;
        gFailed.store(true, std::memory_order_release);
    };
    closeOne(gRaw, gRawOpen, "--raw");
    closeOne(gRgb, gRgbOpen, "--rgb");
    {
        std::lock_guard<std::mutex> hold(gWavLock);
        if (!gFiles.wav.empty()) {
            if (!gWavFormatKnown) {
                // Nothing ever played: an empty file in the program's stream format.
                gWav.Start(gWavOut.fd, tools::WavFormat{});  // 16-bit mono 44.1 kHz
                gWavFormatKnown = true;
            }
            if (!gWav.Finish()) NoteFailure("--wav", gFiles.wav, gWav.error);
            closeOne(gWavOut, true, "--wav");
        }
    }
    std::string failure;
    {
        std::lock_guard<std::mutex> hold(gFailureLock);
        failure = gFailure;
    }
    std::lock_guard<std::mutex> hold(gTraceLock);
    if (gTraceOpen) {
        FlushTrace();
        if (!gTrace.Close(error) && gTraceFailure.empty()) gTraceFailure = "--trace: " + error;
        gTraceOpen = false;
    }
    if (failure.empty()) failure = gTraceFailure;
    if (failure.empty()) {
        const struct {
            const char* option;
            tools::OutputFile& file;
        } files[] = {{"--raw", gRaw}, {"--rgb", gRgb}, {"--wav", gWavOut}, {"--trace", gTrace}};
        for (const auto& f : files)
            if (failure.empty() && !f.file.Commit(error)) failure = std::string(f.option) + ": " + error;
    }
    if (!failure.empty()) AbandonAll();
    return failure;
}

}  // namespace

bool OpenOutputs(const OutputFiles& files, Outputs& hooks, std::string& error) {
    gFiles = files;
    if (!CheckOutputs(error) || !OpenFiles(error)) return false;
    // Only what is asked for: the backend keeps no picture nobody writes and
    // formats no trace line nobody reads.
    const bool frames = !files.raw.empty() || !files.rgb.empty() || !files.pngDir.empty();
    const bool sound = !files.wav.empty();
    hooks.frame = frames ? WriteFrame : nullptr;
    hooks.soundFormat = sound ? WriteSoundFormat : nullptr;
    hooks.sound = sound ? WriteSound : nullptr;
    hooks.traceLine = gTraceOpen ? WriteTraceLine : nullptr;
    hooks.failed = OutputFailed;
    hooks.finish = FinishOutputs;
    if (!files.wav.empty()) tools::RunOnEndingSignals(PatchWavOnSignal);
    return true;
}

}  // namespace headless
