// Fixed memory blocks and the module handle of the emulating backends.
#include "platform/emulation/kernel.h"

#include <cstdlib>

namespace emulation {

void* FixedBlock(UINT flags, size_t bytes) {
    if (!FixedBlockFlags(flags)) return nullptr;
    const size_t size = bytes == 0 ? 1 : bytes;
    return (flags & GMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
}

void FreeFixedBlock(void* block) { std::free(block); }

HINSTANCE ModuleHandle(const char* moduleName) {
    static char executableImage;  // stands for the executable: any unique address
    return moduleName == nullptr ? &executableImage : nullptr;
}

}  // namespace emulation
