// The sink of the shared DirectSound (emulation/sound.h) on Web Audio.
//
// The sink takes blocks of BlockFrames of the shared mix each time the page
// gets control back, until what it has handed to Web Audio reaches
// LeadMs past the context's clock; so the play position moves a block at a
// time, up to LeadMs ahead of what is heard. Each block becomes an
// AudioBuffer (from a ring made once) played by a buffer source started at
// the exact end of the block before, so blocks join without a gap. The end
// of each block also wakes the program's thread (kernel.cpp), so the sound's
// own clock drives the fills, whether or not the page draws frames.
//
// The context runs at the rate the page opened it with, the stream's 44100
// Hz where the browser allows it; an AudioBuffer of another rate is
// resampled by Web Audio.
//
// No sound device: when the page has no running context, or the context's
// clock has not moved SilentAfterMs after the program asks for the device
// (at its start), DirectSoundCreate answers DSERR_NODRIVER and the program runs
// silent, as with -nos (a page without a context is asked again at each
// DirectSoundCreate; a still clock is final for the run). The page is told
// once for each reason: Module.onSilent(reason) if
// the page gave it, and a "vexmoor:silent" event on window with
// detail.reason, "no-context" or "clock-still".
#include <emscripten.h>

#include <cstring>

#include "platform/emulation/sound.h"
#include "platform/web/backend.h"

namespace webhost {
namespace {

using namespace plat;

constexpr uint32_t BlockFrames = 1024;   // about 23 ms at 44100 Hz: the position's step
constexpr double LeadMs = 100;           // handed to Web Audio ahead of its clock
constexpr double StartAheadMs = 10;      // the first block, or one after a gap, starts this late
constexpr int MaxBlocksPerPump = 16;     // after a long stall: catch up, but not for ever
constexpr double SilentAfterMs = 1500;   // a clock still this long after the first ask: no device
constexpr uint32_t ClockPollMs = 10;

bool Silent = false;            // the clock stood still: no device for this run
uint32_t Told = 0;              // the reasons the page has heard, one bit each
uint8_t Mix[BlockFrames * 4];   // the block in the device's format
float Planes[BlockFrames * 2];  // channel after channel, as Web Audio takes them
double ScheduledEndMs = -1;     // context time the blocks handed over reach; -1: none
double LeadSumMs = 0;           // play position to the block's start, summed
uint32_t LeadCount = 0;

// The block as floats channel after channel.
void MakePlanes(const WAVEFORMATEX& format) {
    constexpr float Scale = 1.0f / 32768.0f;
    const uint32_t channels = format.nChannels;
    for (uint32_t frame = 0; frame < BlockFrames; ++frame) {
        for (uint32_t c = 0; c < channels; ++c) {
            const uint32_t at = frame * channels + c;
            int32_t value;
            if (format.wBitsPerSample == 16) {
                int16_t sample;
                std::memcpy(&sample, Mix + 2 * at, 2);
                value = sample;
            } else {
                value = (int32_t{Mix[at]} - 128) * 256;
            }
            Planes[c * BlockFrames + frame] = static_cast<float>(value) * Scale;
        }
    }
}

void TellSilent(const char* reason);

bool AnyPlaying() {
    bool any = false;
    emulation::ForEachPlaying([&](IDirectSoundBuffer&) { any = true; });
    return any;
}

}  // namespace
}  // namespace webhost

// The context the page made (and resumed with the visitor's click), or none.
EM_JS(int, WebAudioReady, (), {
    var context = Module["audioContext"];
    return context && context.state != "closed" ? 1 : 0;
});

EM_JS(double, WebAudioNowMs, (), {
    return Module["audioContext"].currentTime * 1000;
});

EM_JS(void, WebTellSilent, (const char* reason), {
    var why = UTF8ToString(reason);
    if (typeof Module["onSilent"] === "function") Module["onSilent"](why);
    if (typeof window !== "undefined" && typeof CustomEvent === "function") {
        window.dispatchEvent(new CustomEvent("vexmoor:silent", {detail: {reason: why}}));
    }
});

EM_JS(void, WebAudioPlayBlock, (const float* planes, int frames, int channels, int rate,
                                 double whenMs), {
    var context = Module["audioContext"];
    var ring = Module["vexmoorBlocks"];
    if (!ring || ring.frames != frames || ring.channels != channels || ring.rate != rate) {
        ring = Module["vexmoorBlocks"] = {frames: frames, channels: channels, rate: rate,
                                           buffers: [], next: 0, sources: new Set()};
        for (var i = 0; i < 16; ++i) ring.buffers.push(context.createBuffer(channels, frames, rate));
    }
    var buffer = ring.buffers[ring.next];
    ring.next = (ring.next + 1) % ring.buffers.length;
    for (var c = 0; c < channels; ++c) {
        var first = (planes >> 2) + c * frames;
        buffer.copyToChannel(HEAPF32.subarray(first, first + frames), c);
    }
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.onended = function() {
        ring.sources.delete(source);
        // The sound's clock: the program's thread takes its next turn now.
        var wake = Module["vexmoorWake"];
        if (wake) wake(0);
    };
    ring.sources.add(source);
    source.start(whenMs / 1000);
});

EM_JS(void, WebAudioStopBlocks, (), {
    var ring = Module["vexmoorBlocks"];
    if (!ring) return;
    ring.sources.forEach(function(source) { source.onended = null; source.stop(); });
    ring.sources.clear();
});

EM_JS(double, WebAudioOutputMs, (), {
    var context = Module["audioContext"];
    if (!context) return 0;
    return ((context.baseLatency || 0) + (context.outputLatency || 0)) * 1000;
});

namespace webhost {
namespace {

void TellSilent(const char* reason) {
    const uint32_t bit = reason[0] == 'n' ? 1u : 2u;  // "no-context", "clock-still"
    if (Told & bit) return;
    Told |= bit;
    WebTellSilent(reason);
}

}  // namespace

void SoundPump() {
    if (!WebAudioReady()) return;
    if (!AnyPlaying()) {
        if (ScheduledEndMs >= 0) SoundShutDown();  // stopped: what was handed over goes too
        return;
    }
    const double now = WebAudioNowMs();
    if (ScheduledEndMs < now) ScheduledEndMs = now + StartAheadMs;  // the first block, or a gap
    const WAVEFORMATEX& format = emulation::DeviceFormat();
    const uint32_t channels = format.nChannels;
    const uint32_t rate = format.nSamplesPerSec;
    for (int blocks = 0; blocks < MaxBlocksPerPump && ScheduledEndMs < now + LeadMs; ++blocks) {
        emulation::MixPlaying(Mix, BlockFrames);
        MakePlanes(format);
        WebAudioPlayBlock(Planes, BlockFrames, static_cast<int>(channels), static_cast<int>(rate),
                          ScheduledEndMs);
        LeadSumMs += ScheduledEndMs - now;
        ++LeadCount;
        ScheduledEndMs += 1000.0 * BlockFrames / rate;
    }
}

void SoundShutDown() {
    if (WebAudioReady()) WebAudioStopBlocks();
    ScheduledEndMs = -1;
}

double SoundLatencyMs() {
    if (LeadCount == 0) return -1;
    return LeadSumMs / LeadCount + WebAudioOutputMs();
}

}  // namespace webhost

namespace emulation {

using namespace webhost;

bool OpenSoundDevice() {
    if (Silent) return false;
    if (!WebAudioReady()) {
        TellSilent("no-context");
        return false;
    }
    // A context whose clock does not move has no output behind it (a
    // browser without a sound device): waiting on it would stall the player
    // for good.
    const double askedMs = emscripten_get_now();
    const double startClock = WebAudioNowMs();
    while (WebAudioNowMs() <= startClock) {
        if (emscripten_get_now() - askedMs >= SilentAfterMs) {
            Silent = true;
            TellSilent("clock-still");
            return false;
        }
        emscripten_sleep(ClockPollMs);
    }
    return true;
}

void CloseSoundDevice() { SoundShutDown(); }

bool SinkTakesFormat(const plat::WAVEFORMATEX&) { return true; }  // Web Audio plays any rate
void SinkStarted() {}  // the pump starts the blocks

void LockSound() {}                              // one thread
void UnlockSound() {}

}  // namespace emulation
