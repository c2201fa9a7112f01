// The kernel rules of the backends that run the program's threads and
// memory themselves (SDL and the browser's): fixed memory blocks, the
// current thread's pseudo-handle, the module handle and which objects a
// wait takes.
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

// What GetCurrentThread returns there, too: a constant, never a real handle.
inline HANDLE CurrentThreadPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

// GlobalAlloc of GMEM_FIXED: the block's address, or null. Movable blocks
// are not offered; a block of 0 bytes still has an address of its own.
void* FixedBlock(UINT flags, size_t bytes);
void FreeFixedBlock(void* block);

// GetModuleHandleA: the executable for null, no other module.
HINSTANCE ModuleHandle(const char* moduleName);

// Lowest signalled index, WaitForMultipleObjects' way; with waitAll, all or
// nothing. When take is set it consumes the signals of auto-reset events.
// Object has `signalled` and `manualReset`.
template <typename Object>
bool TakeSignalled(Object* const* objects, DWORD count, bool waitAll, bool take, DWORD& index) {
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

}  // namespace emulation
