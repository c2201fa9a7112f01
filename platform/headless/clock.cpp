// The virtual clock and how time moves.
//
// Time is a count of microseconds that only the backend moves, so a run is
// repeatable to the byte whatever the host's speed or scheduling:
//
// - timeGetTime is that count divided by 1000 (wrapping at 2^32); it starts
//   at --clock-start milliseconds (a minute of uptime unless told otherwise)
//   and never moves by itself.
// - A PeekMessageA that finds no message costs pollCostUs (50 us), so a loop
//   that polls messages and the clock while waiting for its pacing interval
//   reaches that interval.
// - WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN) moves to the next vertical
//   blank: blank k begins at floor(k * 1000000 / refresh) us, and a wait
//   that starts exactly on a blank waits for the next one. At 60 Hz a loop
//   that presents once per blank measures 60 frames a second.
// - WaitMessage (and GetMessageA on an empty queue) moves to the next scripted
//   event (see window.cpp); with none left the run ends.
// - A wait of the main thread for an object that no created thread is going
//   to signal moves to the next thing that happens in time: a sound
//   notification, a time-out of a created thread's wait, or its own time-out.
//
// Whenever time moves, sound play positions move with it (sound.cpp) and the
// notification events they pass are signalled in order of time. Before time
// goes on after any signal, every thread made by CreateThread must be blocked
// again in a wait on unsignalled handles (or have ended): the player's refill
// thus always happens at the same virtual moment. Before the caller goes on
// after time has moved, the same holds: what a thread does when its wait
// times out comes before the caller's next call.
//
// --seconds ends the run (ExitStopped) when time would pass the limit.
#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "platform/headless/backend.h"

namespace headless {
namespace {

std::atomic<uint64_t> gNowMicros{60000ull * 1000ull};
uint64_t gStartMicros = 60000ull * 1000ull;

}  // namespace

uint64_t NowMicros() { return gNowMicros.load(std::memory_order_acquire); }

void ResetClock() {
    gStartMicros = gConfig.clockStartMs * 1000ull;
    gNowMicros.store(gStartMicros, std::memory_order_release);
}

uint64_t VerticalBlankPeriodMicros(uint64_t frames) {
    return frames * 1000000ull / gConfig.refreshHz;
}

uint64_t NextVerticalBlank(uint64_t after) {
    const uint64_t hz = gConfig.refreshHz;
    uint64_t k = after * hz / 1000000ull;
    while (k * 1000000ull / hz <= after) ++k;
    return k * 1000000ull / hz;
}

void AdvanceTo(uint64_t target) {
    for (;;) {
        WaitQuiescent();
        const uint64_t now = NowMicros();
        uint64_t step = target;
        uint64_t event = 0;
        if (NextSoundEvent(&event) && event < step) step = event;
        if (NextThreadDeadline(&event) && event < step) step = event;
        if (step < now) step = now;
        if (gConfig.timeLimitUs != 0 && step > gStartMicros + gConfig.timeLimitUs) {
            const uint64_t limit = gStartMicros + gConfig.timeLimitUs;
            gNowMicros.store(limit, std::memory_order_release);
            SoundAdvance(limit);
            char note[96];
            std::snprintf(note, sizeof note, "stopped after %" PRIu64 " ms of virtual time",
                          gConfig.timeLimitUs / 1000);
            EndRun(ExitStopped, note);
        }
        gNowMicros.store(step, std::memory_order_release);
        SoundAdvance(step);
        NotifyTimeMoved();
        if (step >= target) {
            // A created thread whose wait timed out at this moment acts before
            // the caller goes on, so the order of their calls repeats.
            WaitQuiescent();
            return;
        }
    }
}

void AdvanceMicros(uint64_t micros) { AdvanceTo(NowMicros() + micros); }

}  // namespace headless
