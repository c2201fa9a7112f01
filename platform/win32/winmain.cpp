// The Windows process entry: everything else happens in the program entry.
//
// The linker points the image's entry straight at ProcessStart: the C
// run-time start-up (argument parsing, atexit tables, TLS callbacks,
// pseudo-relocations) is not linked, because the program uses none of it
// and never returns from its entry (every way out is ExitProcess). What the
// start-up did that still matters is done here: the x87 unit is reset to the
// state the run-time would leave, and the static constructors run. The
// packed built-in data is unpacked before the program reads any of it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

#include "assets/assets.h"
#include "shell/entry.h"

#ifdef VEXMOOR_CRT_START

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    UnpackBuiltInData();
    ProgramEntry();
}

#else

// The linker's list of static constructors: -1, the routines, then 0.
extern "C" void (*__CTOR_LIST__[])();

namespace {

void RunStaticConstructors() {
    uint32_t count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    // Last to first, the order the run-time uses.
    for (uint32_t i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

}  // namespace

// Windows enters with only 4-byte stack alignment on i686: realign once here.
extern "C" __attribute__((force_align_arg_pointer, noreturn, used)) void ProcessStart() {
    // Full 64-bit x87 precision, round to nearest, exceptions masked: what
    // the run-time's reset leaves for the program's floating-point tables.
    __asm__ __volatile__("fninit");
    RunStaticConstructors();
    UnpackBuiltInData();
    ProgramEntry();
}

#endif
