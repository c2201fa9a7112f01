// Kernel and timer calls on SDL and the C++ library: the process, the
// millisecond clock, memory blocks, threads and events.
//
// Threads and events are kernel objects behind HANDLEs. One lock and one
// condition variable serve them all: waits on several objects at once then
// need nothing more, and the program has only a handful of them.
//
// Thread stacks: the stack size asked of CreateThread is honoured as a lower
// bound only. Each thread gets at least MinimumStackBytes, because the C
// library carves the thread's static TLS and a guard page out of that
// request and sanitizer builds need far deeper stacks than the request.
#include <SDL.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "platform/emulation/kernel.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"

namespace sdlhost {

HostOptions Options;

bool StartSubsystem(uint32_t flag) {
    if (SDL_WasInit(flag) == flag) return true;
    return SDL_InitSubSystem(flag) == 0;
}

}  // namespace sdlhost

namespace plat {

namespace {

constexpr size_t MinimumStackBytes = 256 * 1024;
using emulation::MaximumWaitObjects;
HANDLE const CurrentThreadPseudoHandle = emulation::CurrentThreadPseudoHandle();

// Nice values for the thread priorities the program may ask for.
struct PriorityStep {
    int32_t priority;
    int niceValue;
};
constexpr PriorityStep PrioritySteps[] = {
    {-15, 19},  // THREAD_PRIORITY_IDLE
    {-2, 10},   // THREAD_PRIORITY_LOWEST
    {-1, 5},    // THREAD_PRIORITY_BELOW_NORMAL
    {0, 0},     // THREAD_PRIORITY_NORMAL
    {1, -5},    // THREAD_PRIORITY_ABOVE_NORMAL
    {2, -10},   // THREAD_PRIORITY_HIGHEST
    {15, -15},  // THREAD_PRIORITY_TIME_CRITICAL
};
static_assert(sizeof(PrioritySteps) / sizeof(PrioritySteps[0]) == 7, "seven thread priorities");

enum class ObjectKind { Event, Thread };

struct KernelObject {
    ObjectKind kind;
    bool manualReset = true;
    bool signalled = false;
    // Threads only.
    SDL_Thread* thread = nullptr;
    LPTHREAD_START_ROUTINE routine = nullptr;
    void* parameter = nullptr;
    DWORD exitCode = 0;
    long systemId = 0;     // kernel thread id, for the priority
    bool closed = false;   // the handle was closed while the thread ran
};

// Every live kernel object; a handle not in here is refused.
std::mutex ObjectLock;
std::condition_variable ObjectChanged;
std::unordered_set<KernelObject*>* LiveObjects = new std::unordered_set<KernelObject*>();

KernelObject* Lookup(HANDLE handle) {
    KernelObject* object = static_cast<KernelObject*>(handle);
    return LiveObjects->count(object) ? object : nullptr;
}

int ThreadTrampoline(void* data) {
    KernelObject* object = static_cast<KernelObject*>(data);
    {
        std::lock_guard<std::mutex> hold(ObjectLock);
        object->systemId = static_cast<long>(syscall(SYS_gettid));
        ObjectChanged.notify_all();
    }
    DWORD code = object->routine(object->parameter);
    std::lock_guard<std::mutex> hold(ObjectLock);
    object->exitCode = code;
    object->signalled = true;
    if (object->closed) delete object;
    ObjectChanged.notify_all();
    return static_cast<int>(code);
}

}  // namespace

HINSTANCE GetModuleHandleA(const char* moduleName) { return emulation::ModuleHandle(moduleName); }

const char* GetCommandLineA() { return sdlhost::Options.commandLine.c_str(); }

HANDLE GetCurrentThread() { return CurrentThreadPseudoHandle; }

BOOL SetThreadPriority(HANDLE thread, int32_t priority) {
    const PriorityStep* step = nullptr;
    for (const PriorityStep& candidate : PrioritySteps) {
        if (candidate.priority == priority) step = &candidate;
    }
    if (step == nullptr) return 0;
    long systemId = 0;
    if (thread == CurrentThreadPseudoHandle) {
        systemId = static_cast<long>(syscall(SYS_gettid));
    } else {
        std::unique_lock<std::mutex> hold(ObjectLock);
        KernelObject* object = Lookup(thread);
        if (object == nullptr || object->kind != ObjectKind::Thread) return 0;
        ObjectChanged.wait(hold, [&] { return object->systemId != 0 || object->signalled; });
        if (object->signalled) return 1;  // it has ended: nothing left to raise
        systemId = object->systemId;
    }
    // Raising needs a privilege ordinary users may not have: then the thread
    // keeps its priority and the call reports the refusal.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(systemId), step->niceValue) == 0 ? 1 : 0;
}

void ExitProcess(UINT exitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    SDL_Quit();  // closes the audio device and the window first
    std::exit(static_cast<int>(exitCode));
}

DWORD timeGetTime() {
    // Milliseconds of the monotonic clock, which counts from the system's
    // start on Linux, like Windows' timer; wraps at 2^32.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                  static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

void* GlobalAlloc(UINT flags, size_t bytes) { return emulation::FixedBlock(flags, bytes); }

void* GlobalFree(void* block) {
    emulation::FreeFixedBlock(block);
    return nullptr;
}

HANDLE CreateThread(void*, size_t stackSize, LPTHREAD_START_ROUTINE routine, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
    static DWORD nextThreadId = 1;
    if (routine == nullptr || creationFlags != 0) return nullptr;  // no suspended start
    KernelObject* object = new KernelObject{ObjectKind::Thread};
    object->routine = routine;
    object->parameter = parameter;
    {
        std::lock_guard<std::mutex> hold(ObjectLock);
        LiveObjects->insert(object);
    }
    size_t stack = stackSize < MinimumStackBytes ? MinimumStackBytes : stackSize;
    object->thread = SDL_CreateThreadWithStackSize(ThreadTrampoline, "vexmoor", stack, object);
    if (object->thread == nullptr) {
        std::lock_guard<std::mutex> hold(ObjectLock);
        LiveObjects->erase(object);
        delete object;
        return nullptr;
    }
    if (threadId != nullptr) *threadId = nextThreadId++;
    return object;
}

BOOL CloseHandle(HANDLE handle) {
    SDL_Thread* toJoin = nullptr;
    {
        std::lock_guard<std::mutex> hold(ObjectLock);
        KernelObject* object = Lookup(handle);
        if (object == nullptr) return 0;
        if (object->kind == ObjectKind::Thread && !object->signalled) {
            // Still running: the handle is gone at once, and the thread
            // frees its record when its routine returns.
            object->closed = true;
            LiveObjects->erase(object);
            SDL_DetachThread(object->thread);
            return 1;
        }
        toJoin = object->thread;
        LiveObjects->erase(object);
        delete object;
    }
    if (toJoin != nullptr) SDL_WaitThread(toJoin, nullptr);
    return 1;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char* name) {
    if (name != nullptr) return nullptr;  // named events are shared between processes: not here
    KernelObject* object = new KernelObject{ObjectKind::Event};
    object->manualReset = manualReset != 0;
    object->signalled = initialState != 0;
    std::lock_guard<std::mutex> hold(ObjectLock);
    LiveObjects->insert(object);
    return object;
}

BOOL SetEvent(HANDLE event) {
    std::lock_guard<std::mutex> hold(ObjectLock);
    KernelObject* object = Lookup(event);
    if (object == nullptr || object->kind != ObjectKind::Event) return 0;
    object->signalled = true;
    ObjectChanged.notify_all();
    return 1;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, 0, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds) {
    if (count == 0 || count > MaximumWaitObjects || handles == nullptr) return WAIT_FAILED;
    KernelObject* objects[MaximumWaitObjects];
    std::unique_lock<std::mutex> hold(ObjectLock);
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = Lookup(handles[i]);
        if (objects[i] == nullptr) return WAIT_FAILED;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    DWORD index = 0;
    while (!emulation::TakeSignalled(objects, count, waitAll != 0, true, index)) {
        if (milliseconds == INFINITE) {
            ObjectChanged.wait(hold);
        } else if (ObjectChanged.wait_until(hold, deadline) == std::cv_status::timeout) {
            if (emulation::TakeSignalled(objects, count, waitAll != 0, true, index)) break;
            return WAIT_TIMEOUT;
        }
        // A handle closed by another thread while waiting ends the wait.
        for (DWORD i = 0; i < count; ++i) {
            if (Lookup(objects[i]) == nullptr) return WAIT_FAILED;
        }
    }
    return WAIT_OBJECT_0 + index;
}

}  // namespace plat

namespace emulation {

bool IsEventHandle(plat::HANDLE handle) {
    std::lock_guard<std::mutex> hold(plat::ObjectLock);
    plat::KernelObject* object = plat::Lookup(handle);
    return object != nullptr && object->kind == plat::ObjectKind::Event;
}

}  // namespace emulation
