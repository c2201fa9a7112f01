// The kernel half of the contract table: events, the wait rule, threads,
// the pseudo-handle and fixed memory blocks.
#include <cstring>

#include "platform/emulation/kernel.h"
#include "tests/emulation/contract/contract.h"

namespace contract {
namespace {

using namespace plat;

// Takes one automatic and one manual event through set, wait and close. The second argument of
// CreateEventA selects manual reset and the third the initial state, so the automatic event starts
// unset and the manual one set.
void AutoResetEventsAreTakenByAWaitManualOnesStay() {
    HANDLE automatic = CreateEventA(nullptr, 0, 0, nullptr);
    HANDLE manual = CreateEventA(nullptr, 1, 1, nullptr);
    CHECK_THAT(automatic != nullptr && manual != nullptr);
    CHECK_IS(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    CHECK_IS(SetEvent(automatic), 1);
    CHECK_IS(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    CHECK_IS(WaitForSingleObject(automatic, 10), WAIT_TIMEOUT);  // taken
    CHECK_IS(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    CHECK_IS(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // still set
    CHECK_IS(CloseHandle(automatic), 1);
    CHECK_IS(CloseHandle(manual), 1);
    CHECK_IS(CloseHandle(manual), 0);  // no longer a handle
    // No event is created between the close and these calls, so the old value cannot have come
    // back as a new handle.
    CHECK_IS(WaitForSingleObject(manual, 0), WAIT_FAILED);
    CHECK_IS(SetEvent(manual), 0);
    CHECK_THAT(CreateEventA(nullptr, 0, 0, "shared") == nullptr);  // named events are not offered
}

void AWaitTakesTheLowestSignalledOrAllAtOnce() {
    HANDLE events[3] = {CreateEventA(nullptr, 0, 0, nullptr), CreateEventA(nullptr, 0, 0, nullptr),
                        CreateEventA(nullptr, 0, 0, nullptr)};
    // Set in reverse order, so the results tell index order from signalling order: index 2 was set
    // first, yet the first wait returns 1 and the second 2.
    SetEvent(events[2]);
    SetEvent(events[1]);
    CHECK_IS(WaitForMultipleObjects(3, events, 0, 0), WAIT_OBJECT_0 + 1);
    CHECK_IS(WaitForMultipleObjects(3, events, 0, 0), WAIT_OBJECT_0 + 2);
    CHECK_IS(WaitForMultipleObjects(3, events, 0, 20), WAIT_TIMEOUT);
    SetEvent(events[0]);
    SetEvent(events[2]);
    // Events 0 and 2 are set, 1 is not. Had this wait consumed either of them, the same wait after
    // event 1 is set would time out too.
    CHECK_IS(WaitForMultipleObjects(3, events, 1, 0), WAIT_TIMEOUT);  // all: not yet, and nothing taken
    SetEvent(events[1]);
    CHECK_IS(WaitForMultipleObjects(3, events, 1, 0), WAIT_OBJECT_0);
    CHECK_IS(WaitForMultipleObjects(3, events, 0, 0), WAIT_TIMEOUT);  // all taken
    for (HANDLE event : events) CloseHandle(event);
}

void AWaitTakesOneToSixtyFourOpenHandles() {
    // One handle more than the limit, so the wait on 65 has real open handles throughout and can
    // only fail for its count. The literals 63, 64 and 65 below rely on the constant being 64.
    HANDLE events[emulation::MaximumWaitObjects + 1];
    // Manual reset keeps event 63 set after the first wait. A later wait that merely skipped the
    // closed handle would therefore return index 63 instead of failing.
    for (HANDLE& event : events) event = CreateEventA(nullptr, 1, 0, nullptr);
    SetEvent(events[63]);
    CHECK_IS(WaitForMultipleObjects(64, events, 0, 0), WAIT_OBJECT_0 + 63);
    CHECK_IS(WaitForMultipleObjects(65, events, 0, 0), WAIT_FAILED);
    CHECK_IS(WaitForMultipleObjects(0, events, 0, 0), WAIT_FAILED);
    CHECK_IS(WaitForMultipleObjects(1, nullptr, 0, 0), WAIT_FAILED);
    // Kept so that the clean-up loop can pass over the handle already closed here.
    HANDLE closed = events[10];
    CloseHandle(closed);
    CHECK_IS(WaitForMultipleObjects(64, events, 0, 0), WAIT_FAILED);  // one handle is closed
    const HANDLE foreign[1] = {reinterpret_cast<HANDLE>(uintptr_t{0x1234})};
    CHECK_IS(WaitForMultipleObjects(1, foreign, 0, 0), WAIT_FAILED);
    for (HANDLE event : events) {
        if (event != closed) CloseHandle(event);
    }
}

void TheCurrentThreadIsAPseudoHandle() {
    CHECK_THAT(GetCurrentThread() == emulation::CurrentThreadPseudoHandle());
    CHECK_THAT(GetCurrentThread() == GetCurrentThread());
    CHECK_IS(SetThreadPriority(GetCurrentThread(), 0), 1);
    CHECK_IS(SetThreadPriority(GetCurrentThread(), 99), 0);  // not a priority
    CHECK_IS(CloseHandle(GetCurrentThread()), 0);  // not a handle of the table
}

void FixedBlocksAndZeroInit() {
    uint8_t* block = static_cast<uint8_t*>(GlobalAlloc(GMEM_FIXED, 176400));
    CHECK_THAT(block != nullptr);
    // Touches the last of the 176400 bytes; the test for null lets a failed allocation be reported
    // without a crash.
    if (block) block[176399] = 1;
    // GlobalFree returns null on success, so the comparison yields 1.
    CHECK_IS(GlobalFree(block) == nullptr, 1);
    uint8_t* zeroed = static_cast<uint8_t*>(GlobalAlloc(emulation::GMEM_ZEROINIT, 4096));
    CHECK_THAT(zeroed != nullptr);
    // Starts false when the allocation failed, because the loop is then skipped and must not count
    // as a pass.
    bool allZero = zeroed != nullptr;
    for (int i = 0; zeroed && i < 4096; ++i) allZero = allZero && zeroed[i] == 0;
    CHECK_THAT(allZero);
    GlobalFree(zeroed);
    void* empty = GlobalAlloc(GMEM_FIXED, 0);
    CHECK_THAT(empty != nullptr);  // an address of its own
    GlobalFree(empty);
    CHECK_THAT(GlobalAlloc(0x2, 16) == nullptr);  // GMEM_MOVEABLE is not offered
}

// Shared by the case and its thread, and lives on the case's stack, so the thread has to end
// before the case returns.
struct Refill {
    HANDLE halves[2];
    HANDLE stop;
    HANDLE served;
    int count[2];
};

// The player thread's shape: wait for either half, serve it, until stopped.
DWORD RefillThread(void* parameter) {
    Refill* refill = static_cast<Refill*>(parameter);
    // The order gives the result its meaning: 0 and 1 index the counts, 2 means stop. As the
    // lowest signalled index wins, a pending half is served before a pending stop.
    const HANDLE waits[3] = {refill->halves[0], refill->halves[1], refill->stop};
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(3, waits, 0, INFINITE);
        if (woke == WAIT_OBJECT_0 + 2) return 7;
        // The bound keeps a failure value from being used as an index into the two counts.
        if (woke < WAIT_OBJECT_0 + 2) ++refill->count[woke - WAIT_OBJECT_0];
        // Signalled after the count is raised, so the case finds the count up to date when it
        // wakes.
        SetEvent(refill->served);
    }
}

void AThreadServesEventsAndItsHandleIsSignalledWhenItEnds() {
    Refill refill{{CreateEventA(nullptr, 0, 0, nullptr), CreateEventA(nullptr, 0, 0, nullptr)},
                  CreateEventA(nullptr, 0, 0, nullptr),
                  CreateEventA(nullptr, 0, 0, nullptr),
                  {0, 0}};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 16384, RefillThread, &refill, 0, &id);
    CHECK_THAT(thread != nullptr);
    if (!thread) return;
    CHECK_THAT(id != 0);
    CHECK_IS(SetThreadPriority(thread, 99), 0);  // not a priority
    SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);  // may be refused without the privilege
    // Nothing is set yet, so the thread is blocked in its wait and its handle must not be
    // signalled.
    CHECK_IS(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    // Halves 0, 1, 0, 1 are set in turn, giving each a count of 2. Waiting for the reply each
    // round matters: an automatic event set twice before it is taken wakes only one wait.
    for (int i = 0; i < 4; ++i) {
        SetEvent(refill.halves[i % 2]);
        CHECK_IS(WaitForSingleObject(refill.served, Patience), WAIT_OBJECT_0);
    }
    SetEvent(refill.stop);
    CHECK_IS(WaitForSingleObject(thread, Patience), WAIT_OBJECT_0);
    CHECK_IS(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
    CHECK_IS(refill.count[0], 2);
    CHECK_IS(refill.count[1], 2);
    CHECK_IS(CloseHandle(thread), 1);
    CHECK_IS(WaitForSingleObject(thread, 0), WAIT_FAILED);
    for (HANDLE event : {refill.halves[0], refill.halves[1], refill.stop, refill.served}) CloseHandle(event);
    CHECK_THAT(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr) == nullptr);  // no routine
    // The routine is valid here, so the flag alone accounts for the refusal.
    CHECK_THAT(CreateThread(nullptr, 0, RefillThread, &refill, emulation::CREATE_SUSPENDED, nullptr) == nullptr);
}

// Shared with the waiting thread. The case starts the result at 0xDEAD, so a thread that stored
// nothing cannot pass for one that timed out.
struct Closing {
    HANDLE event;
    HANDLE waiting;
    HANDLE done;
    DWORD result;
};

DWORD WaitsOnTheEvent(void* parameter) {
    Closing* closing = static_cast<Closing*>(parameter);
    // Comes just before the wait, so it shows only that the thread is about to block; the case
    // allows a further 50 ms.
    SetEvent(closing->waiting);
    closing->result = WaitForSingleObject(closing->event, 300);
    SetEvent(closing->done);
    return 0;
}

void AHandleClosedDuringAWaitDoesNotEndIt() {
    Closing closing{CreateEventA(nullptr, 0, 0, nullptr), CreateEventA(nullptr, 0, 0, nullptr),
                    CreateEventA(nullptr, 1, 0, nullptr), 0xDEAD};
    HANDLE thread = CreateThread(nullptr, 16384, WaitsOnTheEvent, &closing, 0, nullptr);
    CHECK_THAT(thread != nullptr);
    if (!thread) return;
    CHECK_IS(WaitForSingleObject(closing.waiting, Patience), WAIT_OBJECT_0);
    // Nothing sets this event, so waiting on it is a plain 50 ms pause.
    HANDLE never = CreateEventA(nullptr, 0, 0, nullptr);
    CHECK_IS(WaitForSingleObject(never, 50), WAIT_TIMEOUT);  // the thread is in its wait by now
    CHECK_IS(CloseHandle(closing.event), 1);
    // About 150 ms into the thread's 300 ms wait this check gives up, which leaves room to tell an
    // early end from the time-out.
    CHECK_IS(WaitForSingleObject(closing.done, 100), WAIT_TIMEOUT);  // the close did not end the wait
    CHECK_IS(WaitForSingleObject(closing.done, Patience), WAIT_OBJECT_0);
    CHECK_IS(closing.result, WAIT_TIMEOUT);  // it ran to its time-out
    CHECK_IS(WaitForSingleObject(thread, Patience), WAIT_OBJECT_0);
    for (HANDLE handle : {thread, closing.waiting, closing.done, never}) CloseHandle(handle);
}

// The first event lets the thread go on, the second reports that it did. The array is not touched
// after that report, so the case may then return.
DWORD WaitsForItsEvent(void* parameter) {
    const HANDLE* events = static_cast<const HANDLE*>(parameter);
    WaitForSingleObject(events[0], INFINITE);
    SetEvent(events[1]);
    return 0;
}

void ClosingTheHandleOfARunningThreadLetsItFinish() {
    const HANDLE events[2] = {CreateEventA(nullptr, 1, 0, nullptr), CreateEventA(nullptr, 1, 0, nullptr)};
    HANDLE thread = CreateThread(nullptr, 0, WaitsForItsEvent, const_cast<HANDLE*>(events), 0, nullptr);
    CHECK_THAT(thread != nullptr);
    CHECK_IS(CloseHandle(thread), 1);
    CHECK_IS(WaitForSingleObject(thread, 0), WAIT_FAILED);  // the handle is gone
    SetEvent(events[0]);
    // With the thread's handle closed there is nothing to join, so this event stands for its end.
    CHECK_IS(WaitForSingleObject(events[1], Patience), WAIT_OBJECT_0);  // it ran on and finished
    for (HANDLE event : events) CloseHandle(event);
}

}  // namespace

// Rows run in this order, and the runner prints each name with its result.
const Case KernelCases[] = {
    {"auto-reset events are taken by a wait, manual ones stay", AutoResetEventsAreTakenByAWaitManualOnesStay},
    {"a wait takes the lowest signalled, or all at once", AWaitTakesTheLowestSignalledOrAllAtOnce},
    {"a wait takes 1 to 64 open handles", AWaitTakesOneToSixtyFourOpenHandles},
    {"the current thread is a pseudo-handle", TheCurrentThreadIsAPseudoHandle},
    {"fixed blocks, with GMEM_ZEROINIT zeroed", FixedBlocksAndZeroInit},
    {"a thread serves events; its handle is signalled when it ends", AThreadServesEventsAndItsHandleIsSignalledWhenItEnds},
    {"a handle closed during a wait does not end it", AHandleClosedDuringAWaitDoesNotEndIt},
    {"closing the handle of a running thread lets it finish", ClosingTheHandleOfARunningThreadLetsItFinish},
};
// Taken from the array, so a new row needs no other change.
const size_t KernelCaseCount = sizeof(KernelCases) / sizeof(KernelCases[0]);

}  // namespace contract
