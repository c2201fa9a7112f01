// The kernel hooks on the page's one thread: the process, the clock, and
// threads as fibers that block in the shared waits (emulation/kernel.h).
//
// A created thread runs as a fiber on a stack of its own. It runs until it
// waits on something that is not signalled; then the main thread goes on.
// The main thread runs the fibers that can go on at each of its own waits
// (and at the browser turns in between), so a thread woken by an event runs
// before the main thread next gives the browser its turn.
#include <emscripten.h>
#include <emscripten/fiber.h>

#include "platform/emulation/kernel.h"
#include "platform/web/backend.h"

namespace {

using namespace plat;

using emulation::KernelObject;
constexpr size_t MaxThreads = 2;
constexpr size_t ThreadStackBytes = 128 * 1024;  // at least what CreateThread asks for
constexpr size_t UnwindBytes = 16 * 1024;        // a suspended stack's saved calls
constexpr int PumpSleepMs = 4;        // a wait that is not a frame: back this soon
constexpr uint64_t SoundTickMs = 20;  // a timed wait looks at the sound at least this often
constexpr double OverdueTurnMs = 50;  // the longest the main thread keeps the page

// A created thread: its fiber, its stack and, while it is blocked, its wait.
struct ThreadSlot {
    bool used = false;
    bool started = false;
    KernelObject* object = nullptr;  // while it runs
    emulation::PendingWait wait;
    emscripten_fiber_t fiber;
    alignas(16) uint8_t stack[ThreadStackBytes];
    alignas(16) uint8_t unwind[UnwindBytes];
};

ThreadSlot Threads[MaxThreads];
emscripten_fiber_t MainFiber;
alignas(16) uint8_t MainUnwind[UnwindBytes];
bool MainFiberReady = false;
ThreadSlot* Running = nullptr;  // the created thread now running; null: the main thread
double LastTurnMs = 0;

uint64_t NowMicros() { return static_cast<uint64_t>(emscripten_get_now() * 1000.0); }

// Whether a blocked thread would get past its wait now. The objects it
// waits on are held by its wait, so they are alive.
bool CanGoOn(const ThreadSlot& thread) {
    if (!thread.started) return true;
    if (thread.wait.deadline != UINT64_MAX && NowMicros() >= thread.wait.deadline) return true;
    return thread.wait.Signalled();
}

void FiberEntry(void* data) {
    ThreadSlot* slot = static_cast<ThreadSlot*>(data);
    slot->started = true;
    KernelObject* self = slot->object;
    self->routine(self->parameter);
    slot->object = nullptr;
    emulation::EndThread(*self);  // may free it
    Running = nullptr;
    slot->used = false;
    // A fiber must not return: it hands control back for good.
    emscripten_fiber_swap(&slot->fiber, &MainFiber);
}

}  // namespace

namespace webhost {

void RunReadyThreads() {
    if (Running != nullptr || !MainFiberReady) return;
    // A thread that is always ready would keep the main thread out: a few
    // rounds at most per call.
    constexpr int Rounds = 4;
    for (int round = 0; round < Rounds; ++round) {
        bool ran = false;
        for (ThreadSlot& slot : Threads) {
            if (!slot.used || !CanGoOn(slot)) continue;
            Running = &slot;
            emscripten_fiber_swap(&MainFiber, &slot.fiber);
            Running = nullptr;
            ran = true;
        }
        if (!ran) return;
    }
}

void YieldIfOverdue() {
    if (Running != nullptr) return;
    if (emscripten_get_now() - LastTurnMs >= OverdueTurnMs) GiveBrowserTurn();
}

}  // namespace webhost

// The browser's turn: until the time-out, or earlier when a sound block ends
// (sound.cpp calls Module.vexmoorWake), since the sound's own clock drives
// the player's fills. The animation frames that come meanwhile put the
// newest picture on the canvas (display.cpp).
EM_JS(void, WebSleep, (int timeoutMs), {
    Asyncify.handleSleep(function(wakeUp) {
        var done = false, timer = 0;
        function finish() {
            if (done) return;
            done = true;
            Module["vexmoorWake"] = null;
            if (timer) clearTimeout(timer);
            wakeUp();
        }
        Module["vexmoorWake"] = finish;
        timer = setTimeout(function() { timer = 0; finish(); }, timeoutMs);
    });
});

EM_JS(void, WebParkForever, (), {
    Asyncify.handleSleep(function() {});
});

namespace webhost {

void GiveBrowserTurn() {
    WebSleep(PumpSleepMs);
    LastTurnMs = emscripten_get_now();
    SoundPump();
    RunReadyThreads();
}

void WaitUntil(uint64_t dueMicros) {
    // Turns of at most SoundTickMs, so the sound is looked at meanwhile;
    // rounded up to whole milliseconds, so the wait ends at or after due.
    for (uint64_t now = NowMicros(); now < dueMicros; now = NowMicros()) {
        const uint64_t left = (dueMicros - now + 999) / 1000;
        WebSleep(static_cast<int>(left < SoundTickMs ? left : SoundTickMs));
        SoundPump();
        RunReadyThreads();
    }
    LastTurnMs = emscripten_get_now();
}

void Park() {
    for (;;) WebParkForever();
}

}  // namespace webhost

namespace emulation {

void LockKernel() {}  // one thread
void UnlockKernel() {}
uint64_t KernelNowMicros() { return NowMicros(); }  // the page's clock

// A created thread hands control to the main thread; the main thread runs
// the others and, if that did not satisfy it, gives the browser a turn.
void BlockWait(KernelObject* const* objects, DWORD count, bool waitAll, uint64_t deadline) {
    if (ThreadSlot* self = Running) {
        self->wait.Hold(objects, count, waitAll, deadline);
        Running = nullptr;
        emscripten_fiber_swap(&self->fiber, &MainFiber);
        return;  // resumed by RunReadyThreads
    }
    webhost::RunReadyThreads();
    DWORD index = 0;
    if (TakeSignalled(objects, count, waitAll, false, index)) return;
    webhost::GiveBrowserTurn();
}

void KernelChanged() {}  // the blocked fibers are looked at each turn

bool StartThread(KernelObject& thread, size_t stackBytes) {
    if (stackBytes > ThreadStackBytes) return false;
    ThreadSlot* slot = nullptr;
    for (ThreadSlot& candidate : Threads) {
        if (!candidate.used) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr) return false;
    if (!MainFiberReady) {
        emscripten_fiber_init_from_current_context(&MainFiber, MainUnwind, sizeof(MainUnwind));
        MainFiberReady = true;
    }
    slot->used = true;
    slot->started = false;
    slot->object = &thread;
    slot->wait = emulation::PendingWait{};
    thread.host = slot;
    emscripten_fiber_init(&slot->fiber, FiberEntry, slot, slot->stack, sizeof(slot->stack), slot->unwind,
                          sizeof(slot->unwind));
    // Starts at once: it runs up to its first wait before the caller goes on.
    if (Running == nullptr) {
        Running = slot;
        emscripten_fiber_swap(&MainFiber, &slot->fiber);
        Running = nullptr;
    }
    return true;
}

void ThreadEnding(KernelObject&) {}

}  // namespace emulation
