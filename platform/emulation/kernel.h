// The kernel objects of the emulating backends: events, threads and the
// waits on them, fixed memory blocks, the current thread's pseudo-handle,
// thread priorities, the module handle and the millisecond clock.
//
// Objects are handed out through a HandleTable, so a closed handle finds
// nothing. An object lives while its handle is open, while a wait holds it
// and, for a thread, while it runs; then it is freed. The wait rule, once for
// every backend:
// - 1 to MaximumWaitObjects open handles, else WAIT_FAILED;
// - the lowest signalled index is taken; with waitAll, all or nothing; the
//   signals of auto-reset events are consumed by the wait that takes them;
// - a handle closed while a wait holds it does not end the wait: the object
//   stays alive until the wait is over (it can only time out then, as no
//   handle is left to signal it);
// - time-outs are measured on the backend's clock (KernelNowMicros).
// How a thread blocks is the backend's own (BlockWait).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace emulation {

using plat::DWORD;
using plat::HANDLE;
using plat::HINSTANCE;
using plat::UINT;

constexpr DWORD MaximumWaitObjects = 64;  // as on Windows
constexpr UINT GMEM_ZEROINIT = 0x40;
constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD FirstThreadId = 1001;

// What GetCurrentThread returns there, too: a constant, never a real handle.
inline HANDLE CurrentThreadPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

// The priorities SetThreadPriority takes: THREAD_PRIORITY_LOWEST (-2) to
// THREAD_PRIORITY_HIGHEST (2), IDLE (-15) and TIME_CRITICAL (15).
inline bool ValidThreadPriority(int32_t priority) {
    return (priority >= -2 && priority <= 2) || priority == -15 || priority == 15;
}

// GlobalAlloc's flags offered: GMEM_FIXED, with GMEM_ZEROINIT or without
// (movable blocks are not offered). GetModuleHandleA knows the executable
// (null) and no other module.
inline bool FixedBlockFlags(UINT flags) { return (flags & ~GMEM_ZEROINIT) == plat::GMEM_FIXED; }

enum class KernelKind : uint8_t { Event, Thread };

struct KernelObject {
    KernelKind kind = KernelKind::Event;
    bool signalled = false;
    bool manualReset = false;  // threads: signalled for good once ended
    bool handleOpen = true;
    bool ended = false;        // threads: the routine has returned
    uint32_t waiters = 0;      // waits in progress that hold it
    uint32_t run = 0;          // ResetKernel's count when it was made
    plat::LPTHREAD_START_ROUTINE routine = nullptr;
    void* parameter = nullptr;
    void* host = nullptr;  // the backend's own record of a thread
};

// ---- what the backend supplies
// Each backend defines all of these; those a backend has no use for it
// takes from a file of defaults/ that it names (a missing one is a link
// error, and so is one defined twice).
void LockKernel();  // one lock for every object, where there are threads
void UnlockKernel();
uint64_t KernelNowMicros();  // the clock of time-outs and of timeGetTime
// The wait cannot be satisfied yet: blocks the caller, the kernel lock held
// on entry and on return, until a signal, a thread's end or the clock may
// have changed that (returning early is allowed).
void BlockWait(KernelObject* const* objects, DWORD count, bool waitAll, uint64_t deadline);
void WaitOver();        // the caller's wait has ended, the lock held
void KernelChanged();   // a signal or a thread's end, the lock held: wake the blocked
// Starts a thread made by CreateThread, the lock not held; false: refused.
// Its routine runs, then it calls EndThread.
bool StartThread(KernelObject& thread, size_t stackBytes);
void ThreadEnding(KernelObject& thread);  // the lock held, just before it is signalled
void ForgetThread(KernelObject& thread);  // its handle is closed, the lock held
// A valid priority for a live thread (null: the calling thread), the lock
// held: false when the host refuses it.
bool ThreadPriorityTaken(KernelObject* thread, int32_t priority);

// ---- for the backend
void EndThread(KernelObject& thread);  // its routine returned
// The object of an open handle, or null; the lock held.
KernelObject* FindObject(HANDLE handle);
bool IsEventHandle(HANDLE handle);  // takes the lock
// Lowest signalled index, or with waitAll all at once; take consumes the
// signals of auto-reset events.
bool TakeSignalled(KernelObject* const* objects, DWORD count, bool waitAll, bool take, DWORD& index);
// A blocked thread's wait as BlockWait was given it, kept by a backend that
// decides itself when the thread goes on.
struct PendingWait {
    KernelObject* objects[MaximumWaitObjects] = {};
    DWORD count = 0;
    bool waitAll = false;
    uint64_t deadline = UINT64_MAX;
    void Hold(KernelObject* const* waitOn, DWORD waitCount, bool all, uint64_t until);
    bool Signalled() const;  // a signal would end it now (none consumed)
};
void ResetKernel();  // closes every handle and frees every block (between runs)
struct KernelCounts {
    uint32_t events;   // open event handles
    uint32_t threads;  // threads of this run that run or whose handle is open
    uint32_t blocks;   // GlobalAlloc's blocks not yet freed
};
KernelCounts CountKernel();
uint32_t LiveBlocks();  // kernel.cpp's part of the counts
void FreeBlocks();      // and of the reset
// Maps the whole pages of memory of 64 KiB or more that is about to be
// written in one call, instead of a fault a page as the writes reach them
// (on Linux; elsewhere, and on a kernel without the call, the faults stay).
// The contents stay as they are. GlobalAlloc's blocks have it.
void MapPagesAtOnce(void* memory, size_t size);

}  // namespace emulation
