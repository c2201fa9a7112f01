// Kernel and multimedia timer calls: process, threads, events, memory, clock.
#include "platform/win32/native.h"

namespace {

// A seam thread routine is a plain C++ function; the system wants a
// WINAPI one. Each new thread gets a start record from this small pool: the
// creating thread claims a free one, the new thread copies it out and gives
// it back before running the routine. The program starts one thread.
struct ThreadStart {
    plat::LPTHREAD_START_ROUTINE routine;
    void* parameter;
    volatile LONG claimed;  // 0 free, 1 in use; changed only by interlocked exchange
};
constexpr int ThreadStartSlots = 8;
ThreadStart ThreadStarts[ThreadStartSlots] = {};

DWORD WINAPI ThreadTrampoline(LPVOID slot) {
    ThreadStart* start = static_cast<ThreadStart*>(slot);
    const plat::LPTHREAD_START_ROUTINE routine = start->routine;
    void* const parameter = start->parameter;
    ::InterlockedExchange(&start->claimed, 0);
    return routine(parameter);
}

ThreadStart* ClaimThreadStart() {
    for (ThreadStart& start : ThreadStarts) {
        if (::InterlockedCompareExchange(&start.claimed, 1, 0) == 0) return &start;
    }
    return nullptr;
}

}  // namespace

plat::HINSTANCE plat::GetModuleHandleA(const char* moduleName) {
    return ::GetModuleHandleA(moduleName);
}

const char* plat::GetCommandLineA() { return ::GetCommandLineA(); }

plat::HANDLE plat::GetCurrentThread() { return ::GetCurrentThread(); }

plat::BOOL plat::SetThreadPriority(HANDLE thread, int32_t priority) {
    return ::SetThreadPriority(thread, priority);
}

void plat::ExitProcess(UINT exitCode) {
    ::ExitProcess(exitCode);
    __builtin_unreachable();
}

plat::DWORD plat::timeGetTime() { return ::timeGetTime(); }

void* plat::GlobalAlloc(UINT flags, size_t bytes) { return ::GlobalAlloc(flags, bytes); }

void* plat::GlobalFree(void* block) { return ::GlobalFree(static_cast<HGLOBAL>(block)); }

plat::HANDLE plat::CreateThread(void* attributes, size_t stackSize, LPTHREAD_START_ROUTINE routine,
                                void* parameter, DWORD creationFlags, DWORD* threadId) {
    ThreadStart* start = ClaimThreadStart();
    if (start == nullptr || routine == nullptr) {
        if (start != nullptr) ::InterlockedExchange(&start->claimed, 0);
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    start->routine = routine;
    start->parameter = parameter;
    ::DWORD nativeId = 0;
    ::HANDLE thread = ::CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(attributes), stackSize,
                                     ThreadTrampoline, start, creationFlags, &nativeId);
    if (thread == nullptr) ::InterlockedExchange(&start->claimed, 0);
    if (threadId != nullptr) *threadId = nativeId;
    return thread;
}

plat::BOOL plat::CloseHandle(HANDLE object) { return ::CloseHandle(object); }

plat::HANDLE plat::CreateEventA(void* attributes, BOOL manualReset, BOOL initialState,
                                const char* name) {
    return ::CreateEventA(static_cast<LPSECURITY_ATTRIBUTES>(attributes), manualReset,
                          initialState, name);
}

plat::BOOL plat::SetEvent(HANDLE event) { return ::SetEvent(event); }

plat::DWORD plat::WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return ::WaitForSingleObject(object, milliseconds);
}

plat::DWORD plat::WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                                         DWORD milliseconds) {
    return ::WaitForMultipleObjects(count, objects, waitAll, milliseconds);
}

// Frames are counted by the headless host only.
void plat::NoteFramePresented() {}
