// The kernel hooks of the headless backend: how its threads block in the
// shared waits (emulation/kernel.h).
//
// One lock guards every event and thread. Threads made by CreateThread are
// host threads; the backend knows at every moment whether each one is
// running or blocked in a wait, which is what lets the clock wait for them
// (clock.cpp). The records of threads are kept for the life of the process
// (a thread of an earlier run may still be running).
#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>
#include <vector>

#include "platform/emulation/kernel.h"
#include "platform/headless/backend.h"

namespace headless {
namespace {

using emulation::KernelKind;
using emulation::KernelObject;

struct ThreadRecord {
    KernelObject* object = nullptr;  // until it has ended
    bool ended = false;
    bool waiting = false;
    emulation::PendingWait wait;
};

// Made once and never destroyed: a thread of the program may still be
// blocked on them while the host process runs its exit handlers.
std::mutex& gLock = *new std::mutex;
std::condition_variable& gChanged = *new std::condition_variable;
auto& gThreads = *new std::vector<ThreadRecord*>;  // threads of this run
auto& gEveryThread = *new std::vector<std::unique_ptr<ThreadRecord>>;  // kept: see above
thread_local ThreadRecord* tSelf = nullptr;

// Blocked for good until something else happens: ended, or waiting on
// handles none of which (or not all of which) is signalled and not yet timed out.
bool QuiescentLocked() {
    const uint64_t now = NowMicros();
    for (const ThreadRecord* thread : gThreads) {
        if (thread == tSelf || thread->ended) continue;
        if (!thread->waiting || thread->wait.Signalled() || thread->wait.deadline <= now) return false;
    }
    return true;
}

void ThreadMain(ThreadRecord* self) {
    tSelf = self;
    KernelObject& object = *self->object;
    object.routine(object.parameter);
    emulation::EndThread(object);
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
    for (const ThreadRecord* thread : gThreads) {
        if (thread == tSelf || thread->ended || !thread->waiting) continue;
        if (thread->wait.deadline == UINT64_MAX) continue;
        if (!found || thread->wait.deadline < *micros) *micros = thread->wait.deadline;
        found = true;
    }
    return found;
}

void NotifyTimeMoved() {
    std::lock_guard<std::mutex> hold(gLock);
    gChanged.notify_all();
}

void ResetKernel() {
    emulation::ResetKernel();
    std::lock_guard<std::mutex> hold(gLock);
    gThreads.clear();
}

}  // namespace headless

namespace emulation {

using namespace headless;

void LockKernel() { gLock.lock(); }
void UnlockKernel() { gLock.unlock(); }
uint64_t KernelNowMicros() { return NowMicros(); }

void BlockWait(KernelObject* const* objects, plat::DWORD count, bool waitAll, uint64_t deadline) {
    std::unique_lock<std::mutex> hold(gLock, std::adopt_lock);
    if (ThreadRecord* self = tSelf) {
        // A created thread blocks until a signal or until virtual time
        // passes its deadline; the clock sees it as blocked meanwhile.
        self->wait.Hold(objects, count, waitAll, deadline);
        self->waiting = true;
        gChanged.notify_all();
        gChanged.wait(hold);
    } else if (!QuiescentLocked()) {
        // The main thread: wait for the created threads to settle.
        const auto patience = std::chrono::seconds(gConfig.watchdogSeconds);
        if (gChanged.wait_for(hold, patience) == std::cv_status::timeout && !QuiescentLocked()) {
            hold.unlock();
            Stuck("a thread made by CreateThread did not come back to a wait");
        }
    } else {
        // They did and nothing is signalled: only time can bring a signal.
        hold.unlock();
        uint64_t next = deadline, event = 0;
        if (NextSoundEvent(&event) && event < next) next = event;
        if (NextThreadDeadline(&event) && event < next) next = event;
        if (next == UINT64_MAX) Stuck("the main thread waits for an object that nothing will signal");
        AdvanceTo(next);
        hold.lock();
    }
    hold.release();
}

void WaitOver() {
    if (tSelf) tSelf->waiting = false;
    gChanged.notify_all();
}

void KernelChanged() { gChanged.notify_all(); }

bool StartThread(KernelObject& thread, size_t) {
    ThreadRecord* record;
    {
        std::lock_guard<std::mutex> hold(gLock);
        gEveryThread.push_back(std::make_unique<ThreadRecord>());
        record = gEveryThread.back().get();
        record->object = &thread;
        thread.host = record;
        gThreads.push_back(record);
    }
    std::thread(ThreadMain, record).detach();
    return true;
}

void ThreadEnding(KernelObject& thread) {
    ThreadRecord* record = static_cast<ThreadRecord*>(thread.host);
    record->ended = true;
    record->object = nullptr;
}

}  // namespace emulation
