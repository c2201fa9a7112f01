// The kernel calls of the emulating backends beside the events and waits:
// GlobalAlloc's fixed blocks, the module handle, the millisecond clock and
// thread priorities.
#include "platform/emulation/kernel.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "platform/emulation/faults.h"
#include "platform/emulation/trace.h"

namespace emulation {
namespace {

// Blocks GlobalAlloc handed out and GlobalFree has not taken back, under the
// kernel lock. Never destroyed: a thread may free a block at exit.
auto& gBlocks = *new std::unordered_set<void*>;
char gExecutableImage;  // stands for the executable: any unique address

// From this size on memory is mapped at once: for a module's megabytes of
// patterns and samples that is a third less time than a fault a page.
constexpr size_t MapAtOnceBytes = 64 * 1024;

}  // namespace

uint32_t LiveBlocks() {
    LockKernel();
    const uint32_t count = static_cast<uint32_t>(gBlocks.size());
    UnlockKernel();
    return count;
}

void FreeBlocks() {
    LockKernel();
    for (void* block : gBlocks) std::free(block);
    gBlocks.clear();
    UnlockKernel();
}

void MapPagesAtOnce(void* memory, size_t size) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_POPULATE_WRITE)
    if (size < MapAtOnceBytes) return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(memory) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + size) & ~(page - 1);
    // The whole pages inside; a refusal leaves them to fault as before.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)memory;
    (void)size;
#endif
}

}  // namespace emulation

namespace plat {

using namespace emulation;

HINSTANCE GetModuleHandleA(const char* moduleName) { return moduleName == nullptr ? &gExecutableImage : nullptr; }

DWORD timeGetTime() { return static_cast<DWORD>(KernelNowMicros() / 1000u); }  // wraps at 2^32

void* GlobalAlloc(UINT flags, size_t bytes) {
    if (CallFails(FaultStep::GlobalAlloc)) {
        TraceCall("GlobalAlloc %u %zu -> fail", flags, bytes);
        return nullptr;
    }
    if (!FixedBlockFlags(flags)) return nullptr;
    const size_t size = bytes == 0 ? 1 : bytes;  // a block of 0 bytes still has an address of its own
    void* block = std::malloc(size);
    if (!block) return nullptr;
    MapPagesAtOnce(block, size);
    // Fresh memory is not zero unless asked for: a fixed filler keeps runs
    // repeatable and shows a reader who forgot to clear.
    std::memset(block, (flags & GMEM_ZEROINIT) ? 0 : 0xA5, size);
    LockKernel();
    gBlocks.insert(block);
    UnlockKernel();
    TraceCall("GlobalAlloc %u %zu", flags, bytes);
    return block;
}

void* GlobalFree(void* block) {
    if (!block) return nullptr;
    LockKernel();
    const bool ours = gBlocks.erase(block) != 0;
    UnlockKernel();
    if (!ours) return block;  // not a block of GlobalAlloc: failure returns it
    std::free(block);
    return nullptr;
}

BOOL SetThreadPriority(HANDLE thread, int32_t priority) {
    if (!ValidThreadPriority(priority)) return 0;
    LockKernel();
    KernelObject* object = nullptr;  // null: the calling thread
    BOOL done = 1;
    if (thread != CurrentThreadPseudoHandle()) {
        object = FindObject(thread);
        if (!object || object->kind != KernelKind::Thread) done = 0;
    }
    // An ended thread has nothing left to raise.
    if (done && !(object && object->ended)) done = ThreadPriorityTaken(object, priority) ? 1 : 0;
    UnlockKernel();
    return done;
}

}  // namespace plat
