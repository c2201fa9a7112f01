// Kernel and timer calls on the page's one thread: the process, the
// millisecond clock, memory blocks, threads as fibers, events and waits.
//
// A created thread runs as a fiber on a stack of its own. It runs until it
// waits on something that is not signalled; then the main thread goes on.
// The main thread runs the fibers that can go on at each of its own waits
// (and at the browser turns in between), so a thread woken by an event runs
// before the main thread next gives the browser its turn.
#include <emscripten.h>
#include <emscripten/fiber.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/emulation/handles.h"
#include "platform/emulation/kernel.h"
#include "platform/web/backend.h"

namespace {

using namespace plat;

using emulation::MaximumWaitObjects;
constexpr size_t MaxObjects = 16;         // the program makes three events and a thread
constexpr size_t MaxThreads = 2;
constexpr size_t ThreadStackBytes = 128 * 1024;  // at least what CreateThread asks for
constexpr size_t UnwindBytes = 16 * 1024;        // a suspended stack's saved calls
constexpr int PumpSleepMs = 4;        // a wait that is not a frame: back this soon
constexpr int SoundTickMs = 20;       // a frame wait looks at the sound at least this often
constexpr double OverdueTurnMs = 50;  // the longest the main thread keeps the page
HANDLE const CurrentThreadPseudoHandle = emulation::CurrentThreadPseudoHandle();

enum class ObjectKind { Event, Thread };

struct Waiting {
    const HANDLE* handles = nullptr;
    DWORD count = 0;
    bool waitAll = false;
    bool timed = false;
    double deadline = 0;
};

struct ThreadSlot {
    bool used = false;
    emscripten_fiber_t fiber;
    alignas(16) uint8_t stack[ThreadStackBytes];
    alignas(16) uint8_t unwind[UnwindBytes];
};

struct KernelObject {
    ObjectKind kind = ObjectKind::Event;
    bool manualReset = true;
    bool signalled = false;
    // Threads only.
    ThreadSlot* slot = nullptr;
    LPTHREAD_START_ROUTINE routine = nullptr;
    void* parameter = nullptr;
    DWORD exitCode = 0;
    bool ended = false;
    Waiting waiting;
    bool open = false;  // a handle refers to it
};

struct OpenHandle {
    KernelObject* object;
};

KernelObject ObjectStore[MaxObjects];
emulation::HandleTable<OpenHandle> OpenHandles;  // the handles given out
ThreadSlot Threads[MaxThreads];
emscripten_fiber_t MainFiber;
alignas(16) uint8_t MainUnwind[UnwindBytes];
bool MainFiberReady = false;
KernelObject* Running = nullptr;  // the created thread now running; null: the main thread
double LastTurnMs = 0;

KernelObject* Lookup(HANDLE handle) {
    const OpenHandle* open = OpenHandles.Find(handle);
    return open != nullptr ? open->object : nullptr;
}

// A free record and a new handle for it; null when every record is taken.
HANDLE NewObject(ObjectKind kind, KernelObject** made) {
    for (KernelObject& object : ObjectStore) {
        if (object.open) continue;
        // A thread whose handle was closed while it ran keeps its record.
        if (object.kind == ObjectKind::Thread && object.slot != nullptr) continue;
        object = KernelObject{};
        object.kind = kind;
        object.open = true;
        *made = &object;
        return OpenHandles.Add(std::make_unique<OpenHandle>(OpenHandle{&object}));
    }
    return nullptr;
}

using emulation::TakeSignalled;

// Whether a blocked thread would get past its wait now.
bool CanGoOn(const KernelObject& thread) {
    const Waiting& wait = thread.waiting;
    if (wait.timed && emscripten_get_now() >= wait.deadline) return true;
    KernelObject* objects[MaximumWaitObjects];
    for (DWORD i = 0; i < wait.count; ++i) {
        objects[i] = Lookup(wait.handles[i]);
        if (objects[i] == nullptr) return true;  // closed meanwhile: the wait fails
    }
    DWORD index = 0;
    return TakeSignalled(objects, wait.count, wait.waitAll, false, index);
}

void FiberEntry(void* data) {
    KernelObject* self = static_cast<KernelObject*>(data);
    self->exitCode = self->routine(self->parameter);
    self->ended = true;
    self->signalled = true;
    Running = nullptr;
    ThreadSlot* slot = self->slot;
    slot->used = false;
    self->slot = nullptr;
    // A fiber must not return: it hands control back for good.
    emscripten_fiber_swap(&slot->fiber, &MainFiber);
}

// The caller cannot go on yet: a created thread hands control to the main
// thread; the main thread runs the others and gives the browser a turn.
void Block(const Waiting& wait) {
    if (Running != nullptr) {
        KernelObject* self = Running;
        self->waiting = wait;
        Running = nullptr;
        emscripten_fiber_swap(&self->slot->fiber, &MainFiber);
        return;  // resumed by RunReadyThreads
    }
    webhost::RunReadyThreads();
    KernelObject* objects[MaximumWaitObjects];
    for (DWORD i = 0; i < wait.count; ++i) {
        objects[i] = Lookup(wait.handles[i]);
        if (objects[i] == nullptr) return;
    }
    DWORD index = 0;
    if (TakeSignalled(objects, wait.count, wait.waitAll, false, index)) return;
    webhost::GiveBrowserTurn(false);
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
        for (KernelObject& object : ObjectStore) {
            if (object.kind != ObjectKind::Thread || object.slot == nullptr || object.ended) continue;
            if (!CanGoOn(object)) continue;
            Running = &object;
            emscripten_fiber_swap(&MainFiber, &object.slot->fiber);
            Running = nullptr;
            ran = true;
        }
        if (!ran) return;
    }
}

void YieldIfOverdue() {
    if (Running != nullptr) return;
    if (emscripten_get_now() - LastTurnMs >= OverdueTurnMs) GiveBrowserTurn(false);
}

}  // namespace webhost

// The browser's turn: until the next animation frame (frame set) or the
// time-out, or earlier when a sound block ends (sound.cpp calls
// Module.vexmoorWake), since the sound's own clock drives the player's fills
// while a hidden page draws no frames. 1 when the frame came.
EM_JS(int, WebWaitAnimationFrame, (int frame, int timeoutMs), {
    return Asyncify.handleSleep(function(wakeUp) {
        var done = false, timer = 0, request = 0;
        function finish(drew) {
            if (done) return;
            done = true;
            Module["vexmoorWake"] = null;
            if (timer) clearTimeout(timer);
            if (request) cancelAnimationFrame(request);
            wakeUp(drew);
        }
        Module["vexmoorWake"] = finish;
        if (frame) {
            request = requestAnimationFrame(function() {
                request = 0;
                Module["_WebDrawPendingPicture"]();
                finish(1);
            });
        }
        timer = setTimeout(function() { timer = 0; finish(0); }, timeoutMs);
    });
});

EM_JS(void, WebParkForever, (), {
    Asyncify.handleSleep(function() {});
});

extern "C" EMSCRIPTEN_KEEPALIVE void WebDrawPendingPicture() { webhost::DrawPendingPicture(); }

namespace webhost {

void GiveBrowserTurn(bool frame) {
    if (frame) {
        // The picture waits for its frame; the sound goes on meanwhile.
        while (WebWaitAnimationFrame(1, SoundTickMs) == 0) {
            SoundPump();
            RunReadyThreads();
        }
    } else {
        WebWaitAnimationFrame(0, PumpSleepMs);
    }
    LastTurnMs = emscripten_get_now();
    SoundPump();
    RunReadyThreads();
}

void Park() {
    for (;;) WebParkForever();
}

}  // namespace webhost

namespace plat {

HINSTANCE GetModuleHandleA(const char* moduleName) { return emulation::ModuleHandle(moduleName); }

const char* GetCommandLineA() { return webhost::Options.commandLine; }

HANDLE GetCurrentThread() { return CurrentThreadPseudoHandle; }

BOOL SetThreadPriority(HANDLE thread, int32_t priority) {
    // One browser thread: priorities have nothing to order. Accepted for
    // the priorities Windows knows, as an unprivileged user's would be.
    if (priority < -2 && priority != -15) return 0;
    if (priority > 2 && priority != 15) return 0;
    if (thread == CurrentThreadPseudoHandle) return 1;
    KernelObject* object = Lookup(thread);
    return object != nullptr && object->kind == ObjectKind::Thread ? 1 : 0;
}

DWORD timeGetTime() {
    // The page's clock in milliseconds; wraps at 2^32 like Windows'.
    return static_cast<DWORD>(static_cast<uint64_t>(emscripten_get_now()));
}

void* GlobalAlloc(UINT flags, size_t bytes) { return emulation::FixedBlock(flags, bytes); }

void* GlobalFree(void* block) {
    emulation::FreeFixedBlock(block);
    return nullptr;
}

HANDLE CreateThread(void*, size_t stackSize, LPTHREAD_START_ROUTINE routine, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
    static DWORD nextThreadId = 1;
    if (routine == nullptr || creationFlags != 0 || stackSize > ThreadStackBytes) return nullptr;
    ThreadSlot* slot = nullptr;
    for (ThreadSlot& candidate : Threads) {
        if (!candidate.used) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr) return nullptr;
    KernelObject* object = nullptr;
    HANDLE handle = NewObject(ObjectKind::Thread, &object);
    if (handle == nullptr) return nullptr;
    if (!MainFiberReady) {
        emscripten_fiber_init_from_current_context(&MainFiber, MainUnwind, sizeof(MainUnwind));
        MainFiberReady = true;
    }
    slot->used = true;
    object->slot = slot;
    object->routine = routine;
    object->parameter = parameter;
    object->manualReset = true;  // a thread stays signalled once it has ended
    emscripten_fiber_init(&slot->fiber, FiberEntry, object, slot->stack, sizeof(slot->stack),
                          slot->unwind, sizeof(slot->unwind));
    // Starts at once: it runs up to its first wait before the caller goes on.
    object->waiting = Waiting{};
    if (Running == nullptr) {
        Running = object;
        emscripten_fiber_swap(&MainFiber, &slot->fiber);
        Running = nullptr;
    }
    if (threadId != nullptr) *threadId = nextThreadId++;
    return handle;
}

BOOL CloseHandle(HANDLE handle) {
    KernelObject* object = Lookup(handle);
    if (object == nullptr) return 0;
    // A thread still running keeps its record (and runs on) without a handle.
    object->open = false;
    OpenHandles.Free(handle);
    return 1;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char* name) {
    if (name != nullptr) return nullptr;  // named events are shared between processes: not here
    KernelObject* object = nullptr;
    HANDLE handle = NewObject(ObjectKind::Event, &object);
    if (handle == nullptr) return nullptr;
    object->manualReset = manualReset != 0;
    object->signalled = initialState != 0;
    return handle;
}

BOOL SetEvent(HANDLE event) {
    KernelObject* object = Lookup(event);
    if (object == nullptr || object->kind != ObjectKind::Event) return 0;
    object->signalled = true;
    return 1;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, 0, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds) {
    if (count == 0 || count > MaximumWaitObjects || handles == nullptr) return WAIT_FAILED;
    Waiting wait;
    wait.handles = handles;
    wait.count = count;
    wait.waitAll = waitAll != 0;
    wait.timed = milliseconds != INFINITE;
    wait.deadline = emscripten_get_now() + milliseconds;
    for (;;) {
        KernelObject* objects[MaximumWaitObjects];
        for (DWORD i = 0; i < count; ++i) {
            objects[i] = Lookup(handles[i]);
            if (objects[i] == nullptr) return WAIT_FAILED;
        }
        DWORD index = 0;
        if (TakeSignalled(objects, count, wait.waitAll, true, index)) return WAIT_OBJECT_0 + index;
        if (wait.timed && emscripten_get_now() >= wait.deadline) return WAIT_TIMEOUT;
        Block(wait);
    }
}

}  // namespace plat

namespace emulation {

bool IsEventHandle(plat::HANDLE handle) {
    const KernelObject* object = Lookup(handle);
    return object != nullptr && object->kind == ObjectKind::Event;
}

}  // namespace emulation
