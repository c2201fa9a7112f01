// Control of the headless backend: what the executable's options and the
// backend's own tests set before the program runs, and what they read back.
//
// Every setting has a default, so a test that links the backend and calls the
// seam without configuring anything gets a 60 Hz display that accepts the
// table modes, a working sound device and no outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulation/display.h"
#include "platform/platform.h"

namespace headless {

// Exit codes of the executable itself (the program's own codes come from
// ExitProcess and pass through unchanged).
constexpr int ExitWriteFailed = 1;   // an output could not be written
constexpr int ExitBadOptions = 2;    // an option or script line did not parse
constexpr int ExitStopped = 124;     // --frames or --seconds ended the run
constexpr int ExitStuck = 125;       // the program would have waited for ever

enum class EventKind : uint8_t {
    Esc, Space, Pause, LButton, RButton, AltF4, Deactivate, Activate, Key, Quit,
    LoseSurface, LoseSound, LoseSoundAtFill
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

// A presented frame as the viewer saw it: the primary surface and the
// display palette as they were at its last Unlock.
struct Frame {
    uint32_t number;         // presented frames so far, from 1
    uint32_t width, height;  // of the mode at that Unlock
    const uint8_t* pixels;   // width x height palette indices, row after row (no pitch padding)
    const uint8_t* palette;  // 768 bytes: red, green, blue of each of the 256 entries
};

// What the run hands its user (vexmoor-headless writes it to files): a null
// hook is an output nobody wants. The sound and trace hooks are called from
// created threads too; trace lines come one at a time, in the order of their
// virtual times.
struct Outputs {
    void (*frame)(const Frame& frame);  // each presented frame, once one was unlocked
    void (*soundFormat)(const plat::WAVEFORMATEX& format);  // the stream buffer was made
    void (*sound)(const uint8_t* bytes, size_t count);       // stream bytes the play position passed
    void (*traceLine)(const char* line, size_t length);      // one trace line, without its newline
    // Whether an output has failed: asked after each presented frame; the
    // run then ends with exit code 1.
    bool (*failed)();
    // The run ends: every output written and closed; the first write error,
    // as the run's last line says it ("" when all went well).
    std::string (*finish)();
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
    Outputs outputs{};
    std::string commandLine = "\"vexmoor.exe\"";
    std::vector<ScriptEvent> script;
};

// Resets the whole backend (clock, windows, objects, counters, the kept
// picture) to the start state of this configuration. Threads of an earlier
// run that are still alive run on (threads are never freed); everything else
// of the earlier run is freed and its handles find nothing. The outputs of an
// earlier run are its user's to close.
void Configure(const Config& config);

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

// Ends the run the backend's way: outputs finished, counts reported, note on
// standard error, process exit code.
[[noreturn]] void EndRun(int exitCode, const std::string& note);

}  // namespace headless
