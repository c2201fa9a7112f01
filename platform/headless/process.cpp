// The process: configuration, command line, presented frames, the trace,
// the end of a run and the report of live objects.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "platform/emulation/kernel.h"
#include "platform/emulation/sound.h"
#include "platform/emulation/trace.h"
#include "platform/headless/backend.h"

namespace headless {

Config gConfig;

namespace {

uint32_t gFramesPresented = 0;
bool gEnding = false;

// Held from reading the time to handing the line on, so lines leave in the
// order of their times. Used by threads until the process ends.
std::mutex& gTraceLock = *new std::mutex;

// Longer trace lines (a long class name or caption) are formatted on the heap.
constexpr size_t TraceLineBytes = 512;

}  // namespace

void Configure(const Config& config) {
    gConfig = config;
    if (gConfig.refreshHz == 0) gConfig.refreshHz = 60;
    ResetClock();
    ResetKernel();
    ResetWindows();
    emulation::ResetDisplay();
    for (const Mode& mode : gConfig.refused) emulation::RefuseMode(mode);
    ResetSound();
    ResetFaults();
    ResetPicture();
    gFramesPresented = 0;
    gEnding = false;
}

uint32_t FramesPresented() { return gFramesPresented; }

// A thread is alive while it runs or while its handle is open.
Counts LiveCounts() {
    const emulation::KernelCounts kernel = emulation::CountKernel();
    const emulation::DisplayCounts display = emulation::LiveDisplayObjects();
    const emulation::SoundCounts sound = emulation::CountSound();
    return Counts{kernel.blocks,      kernel.events,    kernel.threads,
                  display.directDraw, display.surfaces, display.palettes,
                  sound.devices,      sound.buffers,    sound.notifies};
}

std::string FormatCounts(const Counts& c) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "live: GlobalAlloc %u, events %u, threads %u, DirectDraw %u, surfaces %u, "
                  "palettes %u, DirectSound %u, sound buffers %u, notify %u",
                  c.globalBlocks, c.events, c.threads, c.directDraw, c.surfaces, c.palettes,
                  c.directSound, c.soundBuffers, c.notifies);
    return text;
}

void EndRun(int exitCode, const std::string& note) {
    if (gEnding) std::_Exit(exitCode);  // ended again from inside the ending
    gEnding = true;
    emulation::TraceCall("end %u%s%s", unsigned(exitCode), note.empty() ? "" : ": ", note.c_str());
    // An output that could not be written ends the run as a failure,
    // whatever the program's own exit code was.
    const std::string failure = gConfig.outputs.finish ? gConfig.outputs.finish() : std::string();
    if (!failure.empty()) exitCode = ExitWriteFailed;
    std::fflush(stdout);
    if (!failure.empty()) std::fprintf(stderr, "vexmoor-headless: %s\n", failure.c_str());
    else if (!note.empty()) std::fprintf(stderr, "vexmoor-headless: %s\n", note.c_str());
    if (gConfig.counts || gConfig.verbose) std::fprintf(stderr, "%s\n", FormatCounts(LiveCounts()).c_str());
    if (gConfig.verbose) {
        std::fprintf(stderr, "vexmoor-headless: exit code %d after %u frames, %llu ms of virtual time\n",
                     exitCode, gFramesPresented,
                     static_cast<unsigned long long>((NowMicros() - gConfig.clockStartMs * 1000ull) / 1000ull));
    }
    std::fflush(stderr);
    std::_Exit(exitCode);  // threads of the program may still run: no destructors
}

}  // namespace headless

namespace plat {

const char* GetCommandLineA() { return headless::gConfig.commandLine.c_str(); }

// The host keeps the low 8 bits of the code (a Windows exit code is 32 bits);
// --trace and --verbose show the whole code.
void ExitProcess(UINT exitCode) {
    if (headless::gConfig.verbose) std::fprintf(stderr, "vexmoor-headless: ExitProcess(%u)\n", exitCode);
    headless::EndRun(static_cast<int>(exitCode), "");
}

void NoteFramePresented() {
    using namespace headless;
    ++gFramesPresented;
    emulation::TraceCall("frame %u presented", gFramesPresented);
    HandFrame(gFramesPresented);
    if (gConfig.outputs.failed && gConfig.outputs.failed()) EndRun(ExitWriteFailed, "");
    if (gConfig.frameLimit && gFramesPresented >= gConfig.frameLimit) {
        EndRun(ExitStopped, "stopped after " + std::to_string(gFramesPresented) + " frames");
    }
    DeliverDueScript();
}

}  // namespace plat

// The trace: one line per notable platform call, with the virtual time, so a
// test can check the order of the program's calls; the backend's own lines
// and the shared rules' calls, handed to the trace hook.
void emulation::TraceCall(const char* format, ...) {
    using namespace headless;
    if (!gConfig.outputs.traceLine) return;
    std::lock_guard<std::mutex> hold(gTraceLock);
    const uint64_t now = NowMicros();
    char line[TraceLineBytes];
    const int head = std::snprintf(line, sizeof line, "%" PRIu64 ".%03u %s", now / 1000, unsigned(now % 1000),
                                   IsCreatedThread() ? "T " : "");
    va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    int body = std::vsnprintf(line + head, sizeof line - head, format, arguments);
    va_end(arguments);
    if (body < 0) body = 0;  // a text that cannot be formatted: the time alone
    const size_t length = size_t(head) + size_t(body);
    if (length < sizeof line) {
        gConfig.outputs.traceLine(line, length);
    } else {
        std::string longer(line, size_t(head));
        longer.resize(length + 1);
        std::vsnprintf(&longer[head], size_t(body) + 1, format, again);
        gConfig.outputs.traceLine(longer.data(), length);
    }
    va_end(again);
}
