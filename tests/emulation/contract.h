// The contract of the emulated platform's sound and kernel: one table of
// cases (contract_sound.cpp, contract_kernel.cpp) that makes the same calls
// and expects the same results on every emulating backend. Each backend's
// runner (contract_headless.cpp, contract_sdl.cpp, contract_web.cpp) gives
// the few things only it can: a fresh start, a device or none.
//
// Waits use the backend's own clock: virtual time on headless (a wait moves
// it to the next notification), real time on SDL and in the browser build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace contract {

// Records what did not hold; a case goes on after a failed check.
struct Check {
    std::vector<std::string> failures;
    void That(bool holds, const char* what, int line);
    void Same(uint64_t actual, uint64_t expected, const char* what, int line);
};

#define CHECK(condition) check.That((condition), #condition, __LINE__)
#define SAME(actual, expected) check.Same(uint64_t(actual), uint64_t(expected), #actual " == " #expected, __LINE__)

struct Case {
    const char* name;
    void (*run)(Check& check);
};

// ---- what each backend's runner supplies
void Fresh();                        // before each case: a new run
void SoundDevicePresent(bool present);  // the next DirectSoundCreate finds a device or none

// ---- the table
extern const Case SoundCases[];
extern const size_t SoundCaseCount;
extern const Case KernelCases[];
extern const size_t KernelCaseCount;

constexpr plat::DWORD Patience = 3000;  // ms: the longest a notification may take
plat::HWND const SomeWindow = reinterpret_cast<plat::HWND>(uintptr_t{0x1000});

// Runs every case (and the backend's own, after the table), printing one
// line per case; the exit code is the number that failed.
int RunAll(const char* backend, const Case* extra = nullptr, size_t extraCount = 0);

}  // namespace contract
