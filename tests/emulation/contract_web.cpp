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

EM_JS(void, ContractFrameDelay, (int milliseconds), { Module["frameDelayMs"] = milliseconds; });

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

struct Served {
    HANDLE halves[2];
    HANDLE stop;
    int count;
};

// The player's thread: serves each half's event until stopped.
DWORD Serve(void* parameter) {
    Served* served = static_cast<Served*>(parameter);
    const HANDLE waits[3] = {served->halves[0], served->halves[1], served->stop};
    while (WaitForMultipleObjects(3, waits, 0, INFINITE) != WAIT_OBJECT_0 + 2) ++served->count;
    return 0;
}

// A hidden page draws a frame a second at most: the picture waits for it,
// the sound does not.
void TheSoundsClockDrivesTheFillsWhileThePictureWaits(Check& check) {
    constexpr WAVEFORMATEX Mono16 = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    constexpr DWORD Half = 8820;  // 0.1 s
    LPDIRECTSOUND sound = nullptr;
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    SAME(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    SAME(IDirectSound_SetCooperativeLevel(sound, SomeWindow, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC description = {20, DSBCAPS_CTRLPOSITIONNOTIFY, 2 * Half, 0, &Mono16};
    SAME(IDirectSound_CreateSoundBuffer(sound, &description, &buffer, nullptr), DS_OK);
    void* notify = nullptr;
    SAME(IDirectSoundBuffer_QueryInterface(buffer, IID_IDirectSoundNotify, &notify), DS_OK);
    Served served{{CreateEventA(nullptr, 0, 0, nullptr), CreateEventA(nullptr, 0, 0, nullptr)},
                  CreateEventA(nullptr, 0, 0, nullptr),
                  0};
    const DSBPOSITIONNOTIFY positions[2] = {{0, served.halves[0]}, {Half, served.halves[1]}};
    SAME(IDirectSoundNotify_SetNotificationPositions(static_cast<LPDIRECTSOUNDNOTIFY>(notify), 2, positions), DS_OK);
    HANDLE thread = CreateThread(nullptr, 16384, Serve, &served, 0, nullptr);
    SAME(IDirectSoundBuffer_Play(buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    ContractFrameDelay(1000);
    webhost::GiveBrowserTurn(true);  // the display's wait for its next frame
    const int servedBefore = served.count;
    const DWORD before = timeGetTime();
    webhost::GiveBrowserTurn(true);  // and the one after: a second
    const DWORD waited = timeGetTime() - before;
    ContractFrameDelay(16);
    CHECK(waited >= 900);
    CHECK(served.count - servedBefore >= 7);  // about ten halves in that second
    SetEvent(served.stop);
    SAME(WaitForSingleObject(thread, Patience), WAIT_OBJECT_0);
    IDirectSoundBuffer_Stop(buffer);
    IDirectSoundNotify_Release(static_cast<LPDIRECTSOUNDNOTIFY>(notify));
    IDirectSoundBuffer_Release(buffer);
    IDirectSound_Release(sound);
    for (HANDLE handle : {thread, served.halves[0], served.halves[1], served.stop}) CloseHandle(handle);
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
    {"the sound's clock drives the fills while the picture waits for its frame",
     TheSoundsClockDrivesTheFillsWhileThePictureWaits},
    {"a still clock: silent after 1.5 s, the page is told, for the whole run", AStillClockRunsSilentAfterASecondAndAHalf},
};

}  // namespace

}  // namespace contract

int main() {
    return contract::RunAll("web", contract::WebCases, sizeof(contract::WebCases) / sizeof(contract::WebCases[0])) == 0
               ? 0
               : 1;
}
