// The kernel hooks on SDL and the C++ library: the process, the clock,
// threads and how they block in the shared waits (emulation/kernel.h).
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

// The backend's record of a thread: SDL's thread, and the kernel's id of
// it for the priority. Freed once the thread has ended and its handle is
// closed, whichever comes last.
struct ThreadRecord {
    SDL_Thread* thread = nullptr;
    long systemId = 0;
};

std::mutex ObjectLock;
std::condition_variable ObjectChanged;

ThreadRecord* RecordOf(emulation::KernelObject& object) { return static_cast<ThreadRecord*>(object.host); }

int ThreadTrampoline(void* data) {
    emulation::KernelObject& object = *static_cast<emulation::KernelObject*>(data);
    {
        std::lock_guard<std::mutex> hold(ObjectLock);
        RecordOf(object)->systemId = static_cast<long>(syscall(SYS_gettid));
        ObjectChanged.notify_all();
    }
    const DWORD code = object.routine(object.parameter);
    emulation::EndThread(object);
    return static_cast<int>(code);
}

}  // namespace

const char* GetCommandLineA() { return sdlhost::Options.commandLine.c_str(); }

void ExitProcess(UINT exitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    SDL_Quit();  // closes the audio device and the window first
    std::exit(static_cast<int>(exitCode));
}

}  // namespace plat

namespace emulation {

using plat::ObjectChanged;
using plat::ObjectLock;

void LockKernel() { ObjectLock.lock(); }
void UnlockKernel() { ObjectLock.unlock(); }

// The monotonic clock, which counts from the system's start on Linux, like
// Windows' timer.
uint64_t KernelNowMicros() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void BlockWait(KernelObject* const*, plat::DWORD, bool, uint64_t deadline) {
    std::unique_lock<std::mutex> hold(ObjectLock, std::adopt_lock);
    if (deadline == UINT64_MAX) {
        ObjectChanged.wait(hold);
    } else {
        ObjectChanged.wait_until(hold, std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline)));
    }
    hold.release();
}

void KernelChanged() { ObjectChanged.notify_all(); }

bool StartThread(KernelObject& thread, size_t stackBytes) {
    plat::ThreadRecord* record = new plat::ThreadRecord;
    thread.host = record;
    const size_t stack = stackBytes < plat::MinimumStackBytes ? plat::MinimumStackBytes : stackBytes;
    SDL_Thread* started = SDL_CreateThreadWithStackSize(plat::ThreadTrampoline, "vexmoor", stack, &thread);
    std::unique_lock<std::mutex> hold(ObjectLock);
    if (started == nullptr) {
        delete record;
        thread.host = nullptr;
        return false;
    }
    record->thread = started;
    // Its kernel id before CreateThread returns, for SetThreadPriority.
    ObjectChanged.wait(hold, [&] { return record->systemId != 0; });
    return true;
}

void ThreadEnding(KernelObject& thread) {
    if (!thread.handleOpen) delete plat::RecordOf(thread);  // already detached
}

bool ThreadPriorityTaken(KernelObject* thread, int32_t priority) {
    const plat::PriorityStep* step = nullptr;
    for (const plat::PriorityStep& candidate : plat::PrioritySteps) {
        if (candidate.priority == priority) step = &candidate;
    }
    if (step == nullptr) return false;  // a priority the table does not name
    // Known since CreateThread returned.
    const long systemId = thread ? plat::RecordOf(*thread)->systemId : static_cast<long>(syscall(SYS_gettid));
    // Raising needs a privilege ordinary users may not have: then the thread
    // keeps its priority and the call reports the refusal.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(systemId), step->niceValue) == 0;
}

void ForgetThread(KernelObject& thread) {
    plat::ThreadRecord* record = plat::RecordOf(thread);
    if (record == nullptr) return;
    SDL_DetachThread(record->thread);  // its resources go when it ends
    if (thread.ended) delete record;
}

}  // namespace emulation
