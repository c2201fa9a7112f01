// Events, threads and the waits on them, for the emulating backends.
#include "platform/emulation/kernel.h"

#include <algorithm>
#include <memory>

#include "platform/emulation/faults.h"
#include "platform/emulation/handles.h"
#include "platform/emulation/trace.h"

namespace emulation {
namespace {

using namespace plat;

// A handle's record is separate from its object, so CloseHandle can drop the handle at once while
// a wait or a running thread still uses the object.
struct OpenHandle {
    KernelObject* object;
};

// Made once and never destroyed: a thread of the program may still be
// blocked on them while the host process runs its exit handlers.
auto& gObjects = *new HandleTable<KernelObject>;  // every live object
auto& gOpen = *new HandleTable<OpenHandle>;       // handles not yet closed
// Stamped on each object by Make, so CountKernel can leave out threads that outlived a
// ResetKernel.
uint32_t gRun = 0;
DWORD gNextThreadId = FirstThreadId;

class Held {
  public:
    Held() { LockKernel(); }
    ~Held() { UnlockKernel(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// Call with the kernel held. gObjects owns the object; gOpen only maps the handle to it. The raw
// pointer is taken first because made is empty after the move.
KernelObject* Make(KernelKind kind, HANDLE* handle) {
    auto made = std::make_unique<KernelObject>();
    KernelObject* object = made.get();
    object->kind = kind;
    object->run = gRun;
    gObjects.Add(std::move(made));
    *handle = gOpen.Add(std::make_unique<OpenHandle>(OpenHandle{object}));
    return object;
}

// An object nothing can reach any more goes away.
void FreeIfUnused(KernelObject* object) {
    // Whoever drops the last use calls this. If an event is closed with one wait on it,
    // CloseHandle leaves it alone and the end of that wait frees it. A thread must also have
    // ended.
    if (object->handleOpen || object->waiters != 0) return;
    if (object->kind == KernelKind::Thread && !object->ended) return;
    gObjects.Free(gObjects.HandleOf(object));
}

}  // namespace

// Takes no lock itself; the functions here call it with the kernel held. Once the lock is
// released, the pointer stays good only while something keeps the object, such as a raised waiters
// count.
KernelObject* FindObject(HANDLE handle) {
    const OpenHandle* open = gOpen.Find(handle);
    return open ? open->object : nullptr;
}

bool IsEventHandle(HANDLE handle) {
    Held hold;
    const KernelObject* object = FindObject(handle);
    return object && object->kind == KernelKind::Event;
}

// With waitAll nothing is reset until every object has proved signalled, so a failed try consumes
// no event. Otherwise the lowest signalled index wins and only that one is reset: with 1 and 2
// signalled, index becomes 1 and object 2 stays signalled. With take false nothing changes.
bool TakeSignalled(KernelObject* const* objects, DWORD count, bool waitAll, bool take, DWORD& index) {
    if (waitAll) {
        for (DWORD i = 0; i < count; ++i) {
            if (!objects[i]->signalled) return false;
        }
        for (DWORD i = 0; take && i < count; ++i) {
            if (!objects[i]->manualReset) objects[i]->signalled = false;
        }
        index = 0;
        return true;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->signalled) {
            if (take && !objects[i]->manualReset) objects[i]->signalled = false;
            index = i;
            return true;
        }
    }
    return false;
}

// Copies the pointers without raising waiters: the wait that filled the list keeps the objects
// alive. waitCount must fit the objects array.
void PendingWait::Hold(KernelObject* const* waitOn, DWORD waitCount, bool all, uint64_t until) {
    std::copy(waitOn, waitOn + waitCount, objects);
    count = waitCount;
    waitAll = all;
    deadline = until;
}

// Only looks, so an auto-reset event is still signalled when the waiting thread comes to take it.
bool PendingWait::Signalled() const {
    DWORD index = 0;
    return TakeSignalled(objects, count, waitAll, false, index);
}

// The thread may be freed by the last line, if its handle is closed and nobody waits on it, so the
// reference must not be used after this call.
void EndThread(KernelObject& thread) {
    Held hold;
    ThreadEnding(thread);
    thread.ended = true;
    thread.signalled = true;
    KernelChanged();
    FreeIfUnused(&thread);
}

void ResetKernel() {
    FreeBlocks();
    Held hold;
    gOpen.Clear();
    // What the next step can't free, a waited-on object or a running thread, now counts as closed
    // and goes through FreeIfUnused later.
    gObjects.ForEach([](KernelObject*, KernelObject& object) { object.handleOpen = false; });
    gObjects.FreeIf([](const KernelObject& object) {
        return object.waiters == 0 && (object.kind == KernelKind::Event || object.ended);
    });
    ++gRun;
    gNextThreadId = FirstThreadId;
}

KernelCounts CountKernel() {
    KernelCounts counts{0, 0, LiveBlocks()};
    Held hold;
    // Events are counted by open handle, threads by object: a closed thread counts until it ends,
    // an ended one until it is closed.
    gOpen.ForEach([&](OpenHandle*, const OpenHandle& open) { counts.events += open.object->kind == KernelKind::Event; });
    gObjects.ForEach([&](KernelObject*, const KernelObject& object) {
        counts.threads += object.kind == KernelKind::Thread && object.run == gRun && (!object.ended || object.handleOpen);
    });
    return counts;
}

}  // namespace emulation

namespace plat {

using namespace emulation;

HANDLE GetCurrentThread() { return CurrentThreadPseudoHandle(); }

HANDLE CreateThread(void*, size_t stackSize, LPTHREAD_START_ROUTINE routine, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
    TraceCall("CreateThread stack %zu flags %u", stackSize, creationFlags);
    // CallFails comes first so that the call is counted even when the routine is null.
    if (CallFails(FaultStep::CreateThread) || !routine) return nullptr;
    if (creationFlags & CREATE_SUSPENDED) return nullptr;  // never resumed: not offered
    KernelObject* thread;
    HANDLE handle;
    DWORD id;
    {
        Held hold;
        thread = Make(KernelKind::Thread, &handle);
        // A wait doesn't reset a manual-reset object, so an ended thread satisfies every later
        // wait too.
        thread->manualReset = true;
        thread->routine = routine;
        thread->parameter = parameter;
        id = gNextThreadId++;
    }
    if (!StartThread(*thread, stackSize)) {
        Held hold;
        gOpen.Free(handle);
        thread->handleOpen = false;
        // Without this FreeIfUnused would take the thread for a running one and keep it.
        thread->ended = true;  // it never ran
        FreeIfUnused(thread);
        return nullptr;
    }
    if (threadId) *threadId = id;
    return handle;
}

BOOL CloseHandle(HANDLE handle) {
    Held hold;
    KernelObject* object = FindObject(handle);
    if (!object) return 0;
    gOpen.Free(handle);
    object->handleOpen = false;
    // Must come before FreeIfUnused, which may free the object.
    if (object->kind == KernelKind::Thread) ForgetThread(*object);
    FreeIfUnused(object);
    return 1;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char* name) {
    TraceCall("CreateEventA %d %d", manualReset, initialState);
    if (CallFails(FaultStep::CreateEvent)) return nullptr;
    if (name) return nullptr;  // named events are shared between processes: not offered
    Held hold;
    HANDLE handle;
    KernelObject* event = Make(KernelKind::Event, &handle);
    event->manualReset = manualReset != 0;
    event->signalled = initialState != 0;
    return handle;
}

BOOL SetEvent(HANDLE handle) {
    Held hold;
    KernelObject* object = FindObject(handle);
    if (!object || object->kind != KernelKind::Event) return 0;
    // A flag, not a count: setting an auto-reset event twice before a wait lets one wait through.
    object->signalled = true;
    KernelChanged();
    return 1;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MaximumWaitObjects || !handles) return WAIT_FAILED;
    Held hold;
    KernelObject* objects[MaximumWaitObjects];
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = FindObject(handles[i]);
        // Every handle is looked up before any count is raised, so this return has nothing to
        // undo.
        if (!objects[i]) return WAIT_FAILED;
    }
    // The objects stay alive while this wait holds them, even if another
    // thread closes their handles meanwhile.
    for (DWORD i = 0; i < count; ++i) ++objects[i]->waiters;
    // Widened before multiplying: 5,000,000 ms is 5,000,000,000 microseconds, more than 32 bits
    // hold.
    const uint64_t deadline =
        milliseconds == INFINITE ? UINT64_MAX : KernelNowMicros() + uint64_t(milliseconds) * 1000ull;
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        DWORD index = 0;
        // Tried before the clock is read, so a time-out of 0 still takes an object that is already
        // signalled. It is tried again after each BlockWait because another thread may have taken
        // the event first.
        if (TakeSignalled(objects, count, waitAll != 0, true, index)) {
            result = WAIT_OBJECT_0 + index;
            break;
        }
        if (KernelNowMicros() >= deadline) break;
        BlockWait(objects, count, waitAll != 0, deadline);
    }
    WaitOver();
    // A handle listed twice was counted twice, so its object can't be freed before its second turn
    // here.
    for (DWORD i = 0; i < count; ++i) {
        --objects[i]->waiters;
        FreeIfUnused(objects[i]);
    }
    return result;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, 0, milliseconds);
}

}  // namespace plat
