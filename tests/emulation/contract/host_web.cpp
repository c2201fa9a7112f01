// The contract on the page's backend, run in Node: one thread, fibers for
// threads, and a stand-in for the page (node_page.js) with an AudioContext
// whose clock is the real one. What is shown is the picture the backend
// hands the page in the animation frame after the vertical blank (the
// page's onPicture), kept here.
#include <emscripten.h>

#include "platform/emulation/kernel.h"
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

EM_JS(int, ContractToldSound, (), { return Module["soundBack"] || 0; });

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

// A long wait of the main thread (here a second): the sound's own clock
// drives the fills meanwhile.
void TheSoundsClockDrivesTheFillsWhileTheMainThreadWaits() {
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
    webhost::GiveBrowserTurn();
    const int servedBefore = served.count;
    const DWORD before = timeGetTime();
    webhost::WaitUntil(emulation::KernelNowMicros() + 1000000);
    const DWORD waited = timeGetTime() - before;
    CHECK_THAT(waited >= 999);
    CHECK_THAT(served.count - servedBefore >= 7);  // about ten halves in that second
    SetEvent(served.stop);
    CHECK_IS(WaitForSingleObject(thread, Patience), WAIT_OBJECT_0);
    IDirectSoundBuffer_Stop(buffer);
    IDirectSoundNotify_Release(static_cast<LPDIRECTSOUNDNOTIFY>(notify));
    IDirectSoundBuffer_Release(buffer);
    IDirectSound_Release(sound);
    for (HANDLE handle : {thread, served.halves[0], served.halves[1], served.stop}) CloseHandle(handle);
}

// The display's blanks keep 60 a second on the page's clock whatever the
// page's animation frames: 30 or 240 of them a second, or a hidden page's one.
void TheBlanksKeepSixtyASecondWhateverThePagesFrames() {
    const Display display = OpenDisplay();
    const LPDIRECTDRAW draw = display.draw;
    for (int delay : {33, 4, 1000}) {
        ContractFrameDelay(delay);
        CHECK_IS(IDirectDraw_WaitForVerticalBlank(draw, DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
        const uint64_t before = emulation::KernelNowMicros();
        for (int blank = 0; blank < 30; ++blank) {
            CHECK_IS(IDirectDraw_WaitForVerticalBlank(draw, DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
        }
        // Half a second, each wait ending at or a little after its blank.
        const uint64_t waited = emulation::KernelNowMicros() - before;
        CHECK_THAT(waited >= 499000 && waited < 520000);
    }
    ContractFrameDelay(16);
}

// Last: a context whose clock stands still has no device behind it. The
// device is taken at once (the picture is not held up); within a second and
// a half the buffers are lost and the page is told; once a clock moves again
// they can be restored, and the page hears that the sound is back.
void AStillClockLosesTheBuffersUntilAClockMoves() {
    constexpr WAVEFORMATEX Mono16 = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    ContractSetContext(1, 1);
    LPDIRECTSOUND sound = nullptr;
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    const DWORD before = timeGetTime();
    CHECK_IS(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    CHECK_THAT(timeGetTime() - before < 100);
    CHECK_IS(IDirectSound_SetCooperativeLevel(sound, SomeWindow, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC description = {20, 0, 17640, 0, &Mono16};
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &description, &buffer, nullptr), DS_OK);
    CHECK_IS(IDirectSoundBuffer_Play(buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    webhost::WaitUntil(emulation::KernelNowMicros() + 1500000);
    CHECK_IS(ContractToldSilent("clock-still"), 1);
    DWORD status = 0;
    CHECK_IS(IDirectSoundBuffer_GetStatus(buffer, &status), DS_OK);
    CHECK_IS(status & DSBSTATUS_BUFFERLOST, DSBSTATUS_BUFFERLOST);
    CHECK_IS(IDirectSoundBuffer_Restore(buffer), DSERR_BUFFERLOST);
    ContractSetContext(1, 0);
    webhost::WaitUntil(emulation::KernelNowMicros() + 100000);
    CHECK_IS(ContractToldSound(), 1);
    CHECK_IS(IDirectSoundBuffer_Restore(buffer), DS_OK);
    CHECK_IS(IDirectSoundBuffer_Play(buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    IDirectSoundBuffer_Release(buffer);
    IDirectSound_Release(sound);
}

const Case WebCases[] = {
    {"no context: DirectSoundCreate fails and the page is told", NoContextTellsThePage},
    {"the sound's clock drives the fills while the main thread waits", TheSoundsClockDrivesTheFillsWhileTheMainThreadWaits},
    {"the blanks keep 60 a second whatever the page's frames", TheBlanksKeepSixtyASecondWhateverThePagesFrames},
    {"a still clock: the buffers are lost within 1.5 s and the page is told, until a clock moves",
     AStillClockLosesTheBuffersUntilAClockMoves},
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
