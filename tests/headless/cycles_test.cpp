// Load, play and free, as the player does it at the seam, many times over:
// everything released is freed, so the heap comes back to where it was.
#include <gtest/gtest.h>
#include <malloc.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

using namespace plat;

LRESULT Quiet(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// One cycle: window, device, primary and stream buffers, notification,
// events, a second of play; then everything released in reverse order.
void Cycle() {
    HWND window = CreateWindowExA(0, "Cycles", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    LPDIRECTSOUND sound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    ASSERT_EQ(IDirectSound_SetCooperativeLevel(sound, window, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC primaryDescription{20, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    LPDIRECTSOUNDBUFFER primary = nullptr;
    ASSERT_EQ(IDirectSound_CreateSoundBuffer(sound, &primaryDescription, &primary, nullptr), DS_OK);
    // The derived fields must agree: 2 channels of 16 bits make a 4-byte block, and 8000 blocks a
    // second make 32000 bytes a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};
    // 8000 bytes last a quarter of a second at this format, so the one second of looping play goes
    // round the buffer about four times.
    DSBUFFERDESC streamDescription{20, DSBCAPS_CTRLPOSITIONNOTIFY, 8000, 0, &format};
    LPDIRECTSOUNDBUFFER stream = nullptr;
    ASSERT_EQ(IDirectSound_CreateSoundBuffer(sound, &streamDescription, &stream, nullptr), DS_OK);
    void* notifyObject = nullptr;
    ASSERT_EQ(IDirectSoundBuffer_QueryInterface(stream, IID_IDirectSoundNotify, &notifyObject), DS_OK);
    auto notify = static_cast<LPDIRECTSOUNDNOTIFY>(notifyObject);
    // Auto-reset events that start unsignalled. Nothing waits on them here; they only give the
    // notifications something to signal.
    HANDLE events[2] = {CreateEventA(nullptr, 0, 0, nullptr), CreateEventA(nullptr, 0, 0, nullptr)};
    // One position at the start and one at the middle of the 8000 bytes, so a notification falls
    // due for each half.
    const DSBPOSITIONNOTIFY positions[2] = {{0, events[0]}, {4000, events[1]}};
    ASSERT_EQ(IDirectSoundNotify_SetNotificationPositions(notify, 2, positions), DS_OK);
    ASSERT_EQ(IDirectSoundBuffer_Play(stream, 0, 0, DSBPLAY_LOOPING), DS_OK);
    headless::AdvanceMicros(1000000);
    // The notify object came from the stream and names both events, so it is released before the
    // stream, and the events are closed only once the stream that signals them has been stopped
    // and released.
    IDirectSoundBuffer_Stop(stream);
    IDirectSoundNotify_Release(notify);
    IDirectSoundBuffer_Release(stream);
    IDirectSoundBuffer_Release(primary);
    IDirectSound_Release(sound);
    CloseHandle(events[1]);
    CloseHandle(events[0]);
    // The default handling of WM_CLOSE destroys the window, so no cycle leaves one behind.
    DefWindowProcA(window, WM_CLOSE, 0, 0);
}

TEST(Cycles, TwoHundredLoadPlayFreeCyclesGiveTheHeapBack) {
    headless::Config config;
    // A second of sound is 32000 bytes; keeping it for 200 cycles would add 6.4 million bytes and
    // drown the heap comparison below.
    config.keepPlayedSound = false;
    headless::Configure(config);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Quiet;
    windowClass.lpszClassName = "Cycles";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    // The first cycles settle the containers' own capacity.
    for (int i = 0; i < 8; ++i) Cycle();
    // uordblks counts the bytes in blocks still allocated, so memory that was freed but is held
    // back by the allocator does not look like growth.
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 200; ++i) Cycle();
    // The margin of 4096 bytes is spread over 200 cycles: losing even 21 bytes in each would make
    // 4200 and fail.
    const size_t after = mallinfo2().uordblks;
    const headless::Counts counts = headless::LiveCounts();
    EXPECT_EQ(counts.events + counts.directSound + counts.soundBuffers + counts.notifies, 0u);
    // A leak of one stream buffer a cycle alone would be 200 * 8000 bytes.
    EXPECT_LE(after, before + 4096) << "heap grew from " << before << " to " << after;
}

}  // namespace

namespace {

// Freed objects' memory goes to the next ones made; their handles do not.
TEST(Cycles, HandlesOfFreedObjectsStayRefusedAfterNewOnesAreMade) {
    headless::Configure(headless::Config{});
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Quiet;
    windowClass.lpszClassName = "Stale";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND oldWindow = CreateWindowExA(0, "Stale", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DefWindowProcA(oldWindow, WM_CLOSE, 0, 0);
    // The replacement has to exist before the old handle is tried, since the test is about a stale
    // handle while a newer object of the same kind is alive. The sound, event and draw sections
    // keep the same order.
    HWND newWindow = CreateWindowExA(0, "Stale", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(UpdateWindow(oldWindow), 0);
    EXPECT_EQ(UpdateWindow(newWindow), 1);

    LPDIRECTSOUND oldSound = nullptr, newSound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &oldSound, nullptr), DS_OK);
    IDirectSound_Release(oldSound);
    ASSERT_EQ(DirectSoundCreate(nullptr, &newSound, nullptr), DS_OK);
    // The window passed is the live one, so a refusal can only be due to the released device; the
    // same call on the new device shows that the arguments are good.
    EXPECT_NE(IDirectSound_SetCooperativeLevel(oldSound, newWindow, DSSCL_PRIORITY), DS_OK);
    EXPECT_EQ(IDirectSound_SetCooperativeLevel(newSound, newWindow, DSSCL_PRIORITY), DS_OK);
    IDirectSound_Release(newSound);

    // Manual-reset and already signalled, so a wait with a zero timeout succeeds at once on a live
    // event. If the old handle reached the new event, the wait would give WAIT_OBJECT_0 instead of
    // WAIT_FAILED.
    HANDLE oldEvent = CreateEventA(nullptr, 1, 1, nullptr);
    CloseHandle(oldEvent);
    HANDLE newEvent = CreateEventA(nullptr, 1, 1, nullptr);
    EXPECT_EQ(WaitForSingleObject(oldEvent, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(newEvent, 0), WAIT_OBJECT_0);
    CloseHandle(newEvent);

    LPDIRECTDRAW oldDraw = nullptr, newDraw = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &oldDraw, nullptr), DD_OK);
    IDirectDraw_Release(oldDraw);
    ASSERT_EQ(DirectDrawCreate(nullptr, &newDraw, nullptr), DD_OK);
    EXPECT_NE(IDirectDraw_SetCooperativeLevel(oldDraw, newWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(IDirectDraw_SetCooperativeLevel(newDraw, newWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    IDirectDraw_Release(newDraw);
    // Closed last because both the sound and the draw checks need a live window.
    DefWindowProcA(newWindow, WM_CLOSE, 0, 0);
}

}  // namespace
