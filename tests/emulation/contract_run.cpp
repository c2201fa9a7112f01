// The runner of the contract table: one line per case.
#include <cstdio>

#include "tests/emulation/contract.h"

namespace contract {

// Runs tables of cases and prints a line for each, followed by its failures. A failed check only
// adds a note to the case's Check, so the case goes on and can report several. RunTable counts
// failed cases, not failed checks, and RunAll adds up the tables.
void Check::That(bool holds, const char* what, int line) {
    if (!holds) failures.push_back("line " + std::to_string(line) + ": " + what);
}

void Check::Same(uint64_t actual, uint64_t expected, const char* what, int line) {
    if (actual == expected) return;
    char note[64];
    std::snprintf(note, sizeof note, " (0x%llX, not 0x%llX)", static_cast<unsigned long long>(actual),
                  static_cast<unsigned long long>(expected));
    failures.push_back("line " + std::to_string(line) + ": " + what + note);
}

namespace {

int RunTable(const char* backend, const Case* cases, size_t count) {
    int failed = 0;
    for (size_t i = 0; i < count; ++i) {
        // Each case starts from a newly configured backend, so it does not depend on the one
        // before.
        Fresh();
        Check check;
        cases[i].run(check);
        std::printf("%s %s: %s\n", check.failures.empty() ? "ok  " : "FAIL", backend, cases[i].name);
        for (const std::string& failure : check.failures) std::printf("       %s\n", failure.c_str());
        // Keeps the results so far visible if the next case crashes or hangs.
        std::fflush(stdout);
        failed += !check.failures.empty();
    }
    return failed;
}

}  // namespace

int RunAll(const char* backend, const Case* extra, size_t extraCount) {
    int failed = RunTable(backend, SoundCases, SoundCaseCount);
    failed += RunTable(backend, KernelCases, KernelCaseCount);
    // A backend may pass a further table of its own; null means there is none.
    if (extra) failed += RunTable(backend, extra, extraCount);
    std::printf("%s: %d case(s) failed\n", backend, failed);
    return failed;
}

}  // namespace contract
