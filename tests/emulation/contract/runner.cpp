// Runs every case of the contract against the backend this runner is
// linked with: one line per case, exit 1 when any failed.
#include <cinttypes>
#include <cstdio>

#include "tests/emulation/contract/contract.h"

namespace contract {
namespace {

// Runs on across all the tables; RunAll compares it before and after a case, and main takes the
// exit code from it.
int gFailures = 0;
const char* gCase = "";

void RunAll(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Set before Fresh, so a failure reported from there on carries this case's name.
        gCase = cases[i].name;
        const int before = gFailures;
        Fresh();
        cases[i].run();
        std::printf("%s %s: %s\n", gFailures == before ? "ok    " : "FAILED", BackendName, cases[i].name);
    }
}

}  // namespace

// Records and returns, so a case carries on after a failed check and may report several.
void Failed(const char* file, int line, const char* what, long long got, long long expected) {
    ++gFailures;
    std::printf("  %s:%d: %s: %s is %lld (0x%llX), expected %lld (0x%llX)\n", BackendName, line, gCase, what, got,
                static_cast<unsigned long long>(got), expected, static_cast<unsigned long long>(expected));
    (void)file;
}

}  // namespace contract

int main() {
    contract::RunAll(contract::DisplayCases, contract::DisplayCaseCount);
    contract::RunAll(contract::WindowCases, contract::WindowCaseCount);
    contract::RunAll(contract::SoundCases, contract::SoundCaseCount);
    contract::RunAll(contract::KernelCases, contract::KernelCaseCount);
    // Last, since a backend's own cases may spoil the run for others: the web table ends by
    // leaving it silent, which sound cases could not follow.
    contract::RunAll(contract::BackendCases, contract::BackendCaseCount);
    contract::Fresh();
    std::printf("%s: %s\n", contract::BackendName, contract::gFailures ? "FAILED" : "every case holds");
    std::fflush(stdout);
    return contract::gFailures ? 1 : 0;
}
