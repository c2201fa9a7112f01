// The contract table on the web backend's emulation, built with Emscripten
// and run in Node: one thread, fibers for threads, and a stand-in for the
// page's AudioContext (contract_web_page.js) whose clock is the real one.
#include <emscripten.h>

#include "platform/emulation/results.h"
#include "platform/web/backend.h"
#include "tests/emulation/contract.h"

// What the rest of the page backend gives the sound and kernel files.
namespace webhost {
PageOptions Options;
void DrawPendingPicture() {}
}  // namespace webhost

EM_JS(void, ContractSetContext, (int present, int still), {
    Module["audioContext"] = present ? Module["makeContext"](still != 0) : null;
});

EM_JS(int, ContractToldSilent, (const char* reason), {
    return Module["silentReasons"].indexOf(UTF8ToString(reason)) >= 0 ? 1 : 0;
});

namespace contract {

void Fresh() { ContractSetContext(1, 0); }

void SoundDevicePresent(bool present) { ContractSetContext(present ? 1 : 0, 0); }

namespace {

using namespace plat;

// The page is told of a run without sound, once for each reason.
void NoContextTellsThePage(Check& check) {
    SoundDevicePresent(false);
    LPDIRECTSOUND sound = nullptr;
    SAME(DirectSoundCreate(nullptr, &sound, nullptr), emulation::DSERR_NODRIVER);
    SAME(ContractToldSilent("no-context"), 1);
}

// Last: a still clock leaves the whole run silent.
void AStillClockRunsSilentAfterASecondAndAHalf(Check& check) {
    ContractSetContext(1, 1);
    LPDIRECTSOUND sound = nullptr;
    const DWORD before = timeGetTime();
    SAME(DirectSoundCreate(nullptr, &sound, nullptr), emulation::DSERR_NODRIVER);
    const DWORD waited = timeGetTime() - before;
    CHECK(waited >= 1500 && waited < 3000);
    SAME(ContractToldSilent("clock-still"), 1);
    ContractSetContext(1, 0);
    SAME(DirectSoundCreate(nullptr, &sound, nullptr), emulation::DSERR_NODRIVER);  // final for the run
}

const Case WebCases[] = {
    {"no context: DirectSoundCreate fails and the page is told", NoContextTellsThePage},
    {"a still clock: silent after 1.5 s, the page is told, for the whole run", AStillClockRunsSilentAfterASecondAndAHalf},
};

}  // namespace

}  // namespace contract

int main() {
    return contract::RunAll("web", contract::WebCases, sizeof(contract::WebCases) / sizeof(contract::WebCases[0])) == 0
               ? 0
               : 1;
}
