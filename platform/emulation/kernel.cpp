// Fixed memory blocks and the module handle of the emulating backends.
#include "platform/emulation/kernel.h"

#include <cstdlib>

namespace emulation {

void* FixedBlock(UINT flags, size_t bytes) {
    if (flags != plat::GMEM_FIXED) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void FreeFixedBlock(void* block) { std::free(block); }

HINSTANCE ModuleHandle(const char* moduleName) {
    static char executableImage;  // stands for the executable: any unique address
    return moduleName == nullptr ? &executableImage : nullptr;
}

}  // namespace emulation
