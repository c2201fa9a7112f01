// Kernel objects: memory blocks, events, threads and the waits on them.
//
// One lock guards every event and thread. Threads made by CreateThread are
// host threads; the backend knows at every moment whether each one is
// running or blocked in a wait, which is what lets the clock wait for them
// (clock.cpp). Handles are numbers that are never given out twice, so a
// stale handle is recognised as closed. An event is freed once its handle is
// closed and no wait holds it; threads are kept for the life of the process
// (a thread of an earlier run may still be running).
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/emulation/handles.h"
#include "platform/headless/backend.h"

namespace headless {
namespace {

enum class Kind : uint8_t { Event, Thread };

struct KernelObject {
    Kind kind = Kind::Event;
    bool signalled = false;
    bool manualReset = false;  // threads: signalled for good once ended
    // threads
    bool ended = false;
    bool handleOpen = true;
    uint32_t waiters = 0;  // waits in progress that hold this object
    bool waiting = false;
    bool waitAll = false;
    std::vector<KernelObject*> waitOn;
    uint64_t deadline = UINT64_MAX;
    int32_t priority = 0;
    plat::LPTHREAD_START_ROUTINE routine = nullptr;
    void* parameter = nullptr;
};

// Made once and never destroyed: a thread of the program may still be
// blocked on them while the host process runs its exit handlers.
std::mutex& gLock = *new std::mutex;
std::condition_variable& gChanged = *new std::condition_variable;
struct OpenHandle {
    KernelObject* object;
};
auto& gObjects = *new std::unordered_map<KernelObject*, std::unique_ptr<KernelObject>>;  // live objects
auto& gOpen = *new emulation::HandleTable<OpenHandle>;  // handles not yet closed
auto& gThreads = *new std::vector<KernelObject*>;                  // threads of this run
auto& gBlocks = *new std::unordered_set<void*>;
thread_local KernelObject* tSelf = nullptr;
KernelObject gCurrentThreadPseudo;  // what GetCurrentThread returns on every thread

KernelObject* Lookup(plat::HANDLE handle) {
    const OpenHandle* open = gOpen.Find(handle);
    return open ? open->object : nullptr;
}

KernelObject* Make(Kind kind) {
    auto made = std::make_unique<KernelObject>();
    KernelObject* object = made.get();
    object->kind = kind;
    gObjects.emplace(object, std::move(made));
    return object;
}

plat::HANDLE OpenHandleOf(KernelObject* object) {
    return gOpen.Add(std::make_unique<OpenHandle>(OpenHandle{object}));
}

// An event nobody can reach any more goes away.
void FreeIfUnused(KernelObject* object) {
    if (object->kind == Kind::Event && !object->handleOpen && object->waiters == 0) gObjects.erase(object);
}

bool Satisfiable(const KernelObject& thread) {
    bool any = false, all = true;
    for (const KernelObject* object : thread.waitOn) {
        any = any || object->signalled;
        all = all && object->signalled;
    }
    return thread.waitAll ? all : any;
}

// Blocked for good until something else happens: ended, or waiting on
// handles none of which (or not all of which) is signalled and not yet timed out.
bool QuiescentLocked() {
    const uint64_t now = NowMicros();
    for (const KernelObject* thread : gThreads) {
        if (thread == tSelf || thread->ended) continue;
        if (!thread->waiting || Satisfiable(*thread) || thread->deadline <= now) return false;
    }
    return true;
}

void ThreadMain(KernelObject* self) {
    tSelf = self;
    const plat::DWORD code = self->routine(self->parameter);
    (void)code;
    std::lock_guard<std::mutex> hold(gLock);
    self->ended = true;
    self->signalled = true;
    gChanged.notify_all();
}

void Stuck(const char* what) {
    std::string note = "the run cannot go on: ";
    note += what;
    EndRun(ExitStuck, note);
}

}  // namespace

bool IsCreatedThread() { return tSelf != nullptr; }

void WaitQuiescent() {
    std::unique_lock<std::mutex> hold(gLock);
    const auto patience = std::chrono::seconds(gConfig.watchdogSeconds);
    if (!gChanged.wait_for(hold, patience, [] { return QuiescentLocked(); })) {
        hold.unlock();
        Stuck("a thread made by CreateThread did not come back to a wait");
    }
}

bool NextThreadDeadline(uint64_t* micros) {
    std::lock_guard<std::mutex> hold(gLock);
    bool found = false;
    for (const KernelObject* thread : gThreads) {
        if (thread == tSelf || thread->ended || !thread->waiting) continue;
        if (thread->deadline == UINT64_MAX) continue;
        if (!found || thread->deadline < *micros) *micros = thread->deadline;
        found = true;
    }
    return found;
}

void NotifyTimeMoved() {
    std::lock_guard<std::mutex> hold(gLock);
    gChanged.notify_all();
}

bool IsLiveEvent(plat::HANDLE handle) {
    std::lock_guard<std::mutex> hold(gLock);
    KernelObject* object = Lookup(handle);
    return object && object->kind == Kind::Event;
}

void ResetKernel() {
    std::lock_guard<std::mutex> hold(gLock);
    gOpen.Clear();
    std::vector<KernelObject*> events;
    for (auto& entry : gObjects) {
        entry.second->handleOpen = false;
        if (entry.second->kind == Kind::Event) events.push_back(entry.first);
    }
    for (KernelObject* event : events) FreeIfUnused(event);
    gThreads.clear();
    for (void* block : gBlocks) std::free(block);
    gBlocks.clear();
}

uint32_t LiveGlobalBlocks() {
    std::lock_guard<std::mutex> hold(gLock);
    return static_cast<uint32_t>(gBlocks.size());
}

uint32_t LiveEvents() {
    std::lock_guard<std::mutex> hold(gLock);
    uint32_t count = 0;
    gOpen.ForEach([&](void*, const OpenHandle& open) { count += open.object->kind == Kind::Event; });
    return count;
}

// A thread is alive while it runs or while its handle is open.
uint32_t LiveThreads() {
    std::lock_guard<std::mutex> hold(gLock);
    uint32_t count = 0;
    for (KernelObject* thread : gThreads) count += !thread->ended || thread->handleOpen;
    return count;
}

}  // namespace headless

namespace plat {

using headless::KernelObject;
using headless::Kind;
using headless::gLock;
using headless::gChanged;

HANDLE GetCurrentThread() { return &headless::gCurrentThreadPseudo; }

BOOL SetThreadPriority(HANDLE thread, int32_t priority) {
    std::lock_guard<std::mutex> hold(gLock);
    if (thread == &headless::gCurrentThreadPseudo) {
        if (headless::tSelf) headless::tSelf->priority = priority;
        return 1;
    }
    KernelObject* object = headless::Lookup(thread);
    if (!object || object->kind != Kind::Thread) return 0;
    object->priority = priority;
    return 1;
}

void* GlobalAlloc(UINT flags, size_t bytes) {
    if (headless::Fails(headless::Step::GlobalAlloc)) {
        headless::Trace("GlobalAlloc %u %zu -> fail", flags, bytes);
        return nullptr;
    }
    constexpr UINT ZeroInit = 0x40;
    if ((flags & ~ZeroInit) != GMEM_FIXED) return nullptr;
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) return nullptr;
    // Fresh memory is not zero unless asked for: a fixed filler keeps runs
    // repeatable and shows a reader who forgot to clear.
    std::memset(block, (flags & ZeroInit) ? 0 : 0xA5, bytes ? bytes : 1);
    {
        std::lock_guard<std::mutex> hold(gLock);
        headless::gBlocks.insert(block);
    }
    headless::Trace("GlobalAlloc %u %zu", flags, bytes);
    return block;
}

void* GlobalFree(void* block) {
    if (!block) return nullptr;
    std::lock_guard<std::mutex> hold(gLock);
    if (!headless::gBlocks.erase(block)) return block;  // not ours: failure returns it
    std::free(block);
    return nullptr;
}

HANDLE CreateThread(void* attributes, size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    void* parameter, DWORD creationFlags, DWORD* threadId) {
    (void)attributes;
    (void)stackSize;
    headless::Trace("CreateThread stack %zu flags %u", stackSize, creationFlags);
    if (headless::Fails(headless::Step::CreateThread) || !routine) return nullptr;
    constexpr DWORD CreateSuspended = 4;
    if (creationFlags & CreateSuspended) return nullptr;  // never resumed: not offered
    KernelObject* thread;
    HANDLE handle;
    {
        std::lock_guard<std::mutex> hold(gLock);
        thread = headless::Make(Kind::Thread);
        thread->manualReset = true;
        thread->routine = routine;
        thread->parameter = parameter;
        handle = headless::OpenHandleOf(thread);
        headless::gThreads.push_back(thread);
        if (threadId) *threadId = static_cast<DWORD>(headless::gThreads.size() + 1000);
    }
    std::thread(headless::ThreadMain, thread).detach();
    return handle;
}

BOOL CloseHandle(HANDLE handle) {
    std::lock_guard<std::mutex> hold(gLock);
    KernelObject* object = headless::Lookup(handle);
    if (!object) return 0;
    headless::gOpen.Free(handle);
    object->handleOpen = false;
    headless::FreeIfUnused(object);
    return 1;
}

HANDLE CreateEventA(void* attributes, BOOL manualReset, BOOL initialState, const char* name) {
    (void)attributes;
    headless::Trace("CreateEventA %d %d", manualReset, initialState);
    if (headless::Fails(headless::Step::CreateEvent)) return nullptr;
    if (name) return nullptr;  // named events are shared between processes: not offered
    std::lock_guard<std::mutex> hold(gLock);
    KernelObject* event = headless::Make(Kind::Event);
    event->manualReset = manualReset != 0;
    event->signalled = initialState != 0;
    return headless::OpenHandleOf(event);
}

BOOL SetEvent(HANDLE handle) {
    std::lock_guard<std::mutex> hold(gLock);
    KernelObject* object = headless::Lookup(handle);
    if (!object || object->kind != Kind::Event) return 0;
    object->signalled = true;
    gChanged.notify_all();
    return 1;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    constexpr DWORD MaximumWaitObjects = 64;
    if (count == 0 || count > MaximumWaitObjects || !handles) return WAIT_FAILED;
    std::unique_lock<std::mutex> hold(gLock);
    std::vector<KernelObject*> objects(count);
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = headless::Lookup(handles[i]);
        if (!objects[i]) return WAIT_FAILED;
    }
    // The objects stay alive while this wait holds them, even if another
    // thread closes their handles meanwhile. Released under the lock: the
    // guard goes before `hold` does.
    struct Holding {
        std::vector<KernelObject*>& objects;
        explicit Holding(std::vector<KernelObject*>& held) : objects(held) {
            for (KernelObject* object : objects) ++object->waiters;
        }
        ~Holding() {
            for (KernelObject* object : objects) {
                --object->waiters;
                headless::FreeIfUnused(object);
            }
        }
    } holding(objects);
    const uint64_t deadline = milliseconds == INFINITE
                                  ? UINT64_MAX
                                  : headless::NowMicros() + uint64_t(milliseconds) * 1000ull;
    KernelObject* self = headless::tSelf;
    for (;;) {
        // Satisfied: take auto-reset signals and report the lowest index.
        bool any = false, all = true;
        DWORD first = count;
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]->signalled && first == count) first = i;
            any = any || objects[i]->signalled;
            all = all && objects[i]->signalled;
        }
        if (waitAll ? all : any) {
            for (DWORD i = 0; i < count; ++i) {
                if ((waitAll || i == first) && !objects[i]->manualReset) objects[i]->signalled = false;
            }
            if (self) self->waiting = false;
            gChanged.notify_all();
            return waitAll ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + first;
        }
        if (headless::NowMicros() >= deadline) {
            if (self) self->waiting = false;
            gChanged.notify_all();
            return WAIT_TIMEOUT;
        }
        if (self) {
            // A created thread blocks until a signal or until virtual time
            // passes its deadline; the clock sees it as blocked meanwhile.
            self->waitOn = objects;
            self->waitAll = waitAll != 0;
            self->deadline = deadline;
            self->waiting = true;
            gChanged.notify_all();
            gChanged.wait(hold);
            continue;
        }
        // The main thread: wait for the created threads to settle; if they
        // did and nothing is signalled, only time can bring a signal.
        if (!headless::QuiescentLocked()) {
            const auto patience = std::chrono::seconds(headless::gConfig.watchdogSeconds);
            if (gChanged.wait_for(hold, patience) == std::cv_status::timeout &&
                !headless::QuiescentLocked()) {
                hold.unlock();
                headless::Stuck("a thread made by CreateThread did not come back to a wait");
            }
            continue;
        }
        hold.unlock();
        uint64_t next = deadline, event = 0;
        if (headless::NextSoundEvent(&event) && event < next) next = event;
        if (headless::NextThreadDeadline(&event) && event < next) next = event;
        if (next == UINT64_MAX) headless::Stuck("the main thread waits for an object that nothing will signal");
        headless::AdvanceTo(next);
        hold.lock();
    }
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, 0, milliseconds);
}

}  // namespace plat
