// Control of the headless backend: what the executable's options and the
// backend's own tests set before the program runs, and what they read back.
//
// Every setting has a default, so a test that links the backend and calls the
// seam without configuring anything gets a 60 Hz display that accepts the
// table modes, a working sound device and no capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulation/display.h"

namespace headless {

// Exit codes of the executable itself (the program's own codes come from
// ExitProcess and pass through unchanged).
constexpr int ExitWriteFailed = 1;   // a capture or the trace could not be written
constexpr int ExitBadOptions = 2;    // an option or script line did not parse
constexpr int ExitStopped = 124;     // --frames or --seconds ended the run
constexpr int ExitStuck = 125;       // the program would have waited for ever

enum class EventKind : uint8_t {
    Esc, Space, Pause, LButton, RButton, AltF4, Deactivate, Activate, Key, Quit,
    LoseSurface, LoseSound
};

// One line of an input script: before presented frame `frame` (from 1).
struct ScriptEvent {
    uint32_t frame;
    EventKind kind;
    uint32_t value;  // key:0xNN the virtual key, quit:N the exit code
    uint32_t line;   // line number in the script file, for messages
};

using Mode = emulation::DisplayMode;

// --fail STEP[@N]: the step fails on its Nth call (from 1), or on every call
// when call is 0.
struct FailRule {
    uint32_t step;  // index into FaultStepNames()
    uint32_t call;
};

struct Config {
    uint32_t refreshHz = 60;
    uint64_t clockStartMs = 60000;   // timeGetTime at start: a minute of uptime
    uint32_t pollCostUs = 50;        // virtual time an empty PeekMessageA costs
    uint64_t frameLimit = 0;         // 0: no limit
    uint64_t timeLimitUs = 0;        // virtual time from start; 0: no limit
    uint32_t watchdogSeconds = 30;   // real time a created thread may run unblocked
    std::vector<Mode> refused;
    std::vector<FailRule> failures;
    bool noSoundDevice = false;
    // Keep every played byte for PlayedSound(). The executable turns it off:
    // it streams what plays to --wav, and an hour's run stays flat in memory.
    bool keepPlayedSound = true;
    bool counts = false;
    bool verbose = false;
    std::string rawPath, rgbPath, pngDir, wavPath, tracePath;
    std::vector<uint32_t> keepFrames;
    std::string commandLine = "\"vexmoor.exe\"";
    std::vector<ScriptEvent> script;
};

// Resets the whole backend (clock, windows, objects, counters, captures) to
// the start state of this configuration. Threads of an earlier run that are
// still alive run on (threads are never freed); everything else
// of the earlier run is freed and its handles find nothing. Opens the capture
// and trace files; false (with the reason) when one cannot be written.
bool Configure(const Config& config, std::string* error = nullptr);

// Live objects, as --counts reports them.
struct Counts {
    uint32_t globalBlocks, events, threads;
    uint32_t directDraw, surfaces, palettes;
    uint32_t directSound, soundBuffers, notifies;
};
Counts LiveCounts();
std::string FormatCounts(const Counts& counts);

// Virtual time in microseconds since the clock's zero (timeGetTime is this
// divided by 1000).
uint64_t NowMicros();
// Moves virtual time forward (main thread), with everything that happens on
// the way: sound notifications, waits that time out, the run's limits.
void AdvanceMicros(uint64_t micros);

uint32_t FramesPresented();

// The display as the viewer sees it now: mode, the primary surface's memory
// (pitch bytes a row) and the palette attached to it (all 0 without one).
struct DisplayView {
    uint32_t width, height, bits;
    int32_t pitch;
    const uint8_t* pixels;  // null without a primary surface
    uint8_t palette[768];
};
DisplayView CurrentDisplay();

// Bytes the sound device's first stream buffer has played so far (empty
// when the configuration does not keep them).
const std::vector<uint8_t>& PlayedSound();

// Step names that --fail accepts, in index order.
const std::vector<std::string>& FaultStepNames();

// Ends the run the backend's way: captures flushed, counts reported, note on
// standard error, process exit code.
[[noreturn]] void EndRun(int exitCode, const std::string& note);

}  // namespace headless
