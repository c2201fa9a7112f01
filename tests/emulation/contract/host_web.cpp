// The contract on the page's backend, run in Node: one thread, fibers for
// threads, and a stand-in for the page (node_page.js) with an AudioContext
// whose clock is the real one. What is shown is the picture the backend
// hands the page in the animation frame after the vertical blank (the
// page's onPicture), kept here.
#include <emscripten.h>

#include "platform/emulation/results.h"
#include "platform/emulation/window_manager.h"
#include "platform/web/backend.h"
#include "tests/emulation/contract/contract.h"

namespace {

std::vector<uint8_t> gPicture;  // RGBA as the page got it
uint32_t gWidth = 0, gHeight = 0;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* ContractPictureBuffer(uint32_t width, uint32_t height) {
    gWidth = width;
    gHeight = height;
    gPicture.assign(size_t(width) * height * 4, 0);
    return gPicture.data();
}

EM_JS(void, ContractWatchPictures, (), {
    Module["onPicture"] = function(rgba, width, height) {
        var at = Module["_ContractPictureBuffer"](width, height);
        HEAPU8.set(rgba, at);
    };
});

EM_JS(void, ContractSetContext, (int present, int still), {
    Module["audioContext"] = present ? Module["makeContext"](still != 0) : null;
});

EM_JS(int, ContractToldSilent, (const char* reason), {
    return Module["silentReasons"].indexOf(UTF8ToString(reason)) >= 0 ? 1 : 0;
});

EM_JS(void, ContractFrameDelay, (int milliseconds), { Module["frameDelayMs"] = milliseconds; });

namespace contract {

namespace {

using namespace plat;

// The page is told of a run without sound, once for each reason.
void NoContextTellsThePage() {
    SoundDevicePresent(false);
    LPDIRECTSOUND sound = nullptr;
    CHECK_IS(DirectSoundCreate(nullptr, &sound, nullptr), emulation::DSERR_NODRIVER);
    CHECK_IS(ContractToldSilent("no-context"), 1);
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
void TheSoundsClockDrivesTheFillsWhileThePictureWaits() {
    constexpr WAVEFORMATEX Mono16 = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    constexpr DWORD Half = 8820;  // 0.1 s
    LPDIRECTSOUND sound = nullptr;
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    CHECK_IS(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    CHECK_IS(IDirectSound_SetCooperativeLevel(sound, SomeWindow, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC description = {BufferDescriptionSize, DSBCAPS_CTRLPOSITIONNOTIFY, 2 * Half, 0, &Mono16};
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &description, &buffer, nullptr), DS_OK);
    void* notify = nullptr;
    CHECK_IS(IDirectSoundBuffer_QueryInterface(buffer, IID_IDirectSoundNotify, &notify), DS_OK);
    Served served{{CreateEventA(nullptr, 0, 0, nullptr), CreateEventA(nullptr, 0, 0, nullptr)},
                  CreateEventA(nullptr, 0, 0, nullptr),
                  0};
    const DSBPOSITIONNOTIFY positions[2] = {{0, served.halves[0]}, {Half, served.halves[1]}};
    CHECK_IS(IDirectSoundNotify_SetNotificationPositions(static_cast<LPDIRECTSOUNDNOTIFY>(notify), 2, positions), DS_OK);
    HANDLE thread = CreateThread(nullptr, 16384, Serve, &served, 0, nullptr);
    CHECK_IS(IDirectSoundBuffer_Play(buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    ContractFrameDelay(1000);
    webhost::GiveBrowserTurn(true);  // the display's wait for its next frame
    const int servedBefore = served.count;
    const DWORD before = timeGetTime();
    webhost::GiveBrowserTurn(true);  // and the one after: a second
    const DWORD waited = timeGetTime() - before;
    ContractFrameDelay(16);
    CHECK_THAT(waited >= 900);
    CHECK_THAT(served.count - servedBefore >= 7);  // about ten halves in that second
    SetEvent(served.stop);
    CHECK_IS(WaitForSingleObject(thread, Patience), WAIT_OBJECT_0);
    IDirectSoundBuffer_Stop(buffer);
    IDirectSoundNotify_Release(static_cast<LPDIRECTSOUNDNOTIFY>(notify));
    IDirectSoundBuffer_Release(buffer);
    IDirectSound_Release(sound);
    for (HANDLE handle : {thread, served.halves[0], served.halves[1], served.stop}) CloseHandle(handle);
}

// Last: a still clock leaves the whole run silent.
void AStillClockRunsSilentAfterASecondAndAHalf() {
    ContractSetContext(1, 1);
    LPDIRECTSOUND sound = nullptr;
    const DWORD before = timeGetTime();
    CHECK_IS(DirectSoundCreate(nullptr, &sound, nullptr), emulation::DSERR_NODRIVER);
    const DWORD waited = timeGetTime() - before;
    CHECK_THAT(waited >= 1500 && waited < 3000);
    CHECK_IS(ContractToldSilent("clock-still"), 1);
    ContractSetContext(1, 0);
    CHECK_IS(DirectSoundCreate(nullptr, &sound, nullptr), emulation::DSERR_NODRIVER);  // final for the run
}

const Case WebCases[] = {
    {"no context: DirectSoundCreate fails and the page is told", NoContextTellsThePage},
    {"the sound's clock drives the fills while the picture waits for its frame",
     TheSoundsClockDrivesTheFillsWhileThePictureWaits},
    {"a still clock: silent after 1.5 s, the page is told, for the whole run", AStillClockRunsSilentAfterASecondAndAHalf},
};

}  // namespace

const char* const BackendName = "web";
const Case* const BackendCases = WebCases;
const size_t BackendCaseCount = sizeof WebCases / sizeof WebCases[0];

void Fresh() {
    ContractSetContext(1, 0);
    ContractWatchPictures();
    emulation::ResetDisplay();
    emulation::ResetWindowManager();
    gPicture.clear();
}

void SoundDevicePresent(bool present) { ContractSetContext(present ? 1 : 0, 0); }

void Refuse(const emulation::DisplayMode& mode) { emulation::RefuseMode(mode); }

bool Shown(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    if (gWidth != width || gHeight != height || gPicture.empty()) return false;
    rgb.resize(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = gPicture[4 * i + c];
    }
    return true;
}

}  // namespace contract
