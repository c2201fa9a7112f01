// The process: configuration, command line, presented frames, the end of a
// run and the report of live objects.
#include <cstdio>
#include <cstdlib>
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

}  // namespace

bool Configure(const Config& config, std::string* error) {
    ResetTrace();
    ResetCaptures();
    gConfig = config;
    if (gConfig.refreshHz == 0) gConfig.refreshHz = 60;
    ResetClock();
    ResetKernel();
    ResetWindows();
    emulation::ResetDisplay();
    ResetSound();
    ResetFaults();
    gFramesPresented = 0;
    gEnding = false;
    std::string reason;
    // Every output is checked before any is opened (opening empties it).
    const bool opened = CheckOutputs(reason) && OpenTrace(reason) && OpenCaptures(reason);
    if (error) *error = reason;
    return opened;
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
    // A capture or the trace that could not be written ends the run as a
    // failure, whatever the program's own exit code was.
    std::string failure = FinishCaptures();
    const std::string traceFailure = FlushTrace();
    if (failure.empty()) failure = traceFailure;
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
    ResetTrace();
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
    CaptureNoteFrame(gFramesPresented);
    if (CaptureFailed() || TraceFailed()) EndRun(ExitWriteFailed, "");
    if (gConfig.frameLimit && gFramesPresented >= gConfig.frameLimit) {
        EndRun(ExitStopped, "stopped after " + std::to_string(gFramesPresented) + " frames");
    }
    DeliverDueScript();
}

}  // namespace plat
