// The virtual sound device: play position, notifications, looping, and the
// wait for the refill thread that makes what plays repeatable.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "fixture.h"

namespace {

using namespace plat;

// 1000 bytes a second (8-bit mono at 1000 Hz), so a byte is a millisecond.
const WAVEFORMATEX SlowFormat{WAVE_FORMAT_PCM, 1, 1000, 1000, 1, 8, 0};
// At this rate the buffer lasts one second and each half 500 ms, so offsets can be read as times.
constexpr DWORD BufferBytes = 1000, Half = 500;

// Event 0 belongs to offset 0 and event 1 to the middle of the buffer. The struct releases nothing
// by itself: PlayWithRefillThread does that by hand.
struct Device {
    LPDIRECTSOUND sound = nullptr;
    LPDIRECTSOUNDBUFFER stream = nullptr;
    LPDIRECTSOUNDNOTIFY notify = nullptr;
    HANDLE events[2] = {nullptr, nullptr};
    uint64_t start = 0;
};

// Brings the device to the point just before Play. MakeWindow comes first because it configures
// the backend anew and yields the window that the cooperative level needs.
Device Open(const WAVEFORMATEX& format = SlowFormat, DWORD bytes = BufferBytes) {
    Device d;
    HWND window = test::MakeWindow();
    EXPECT_EQ(DirectSoundCreate(nullptr, &d.sound, nullptr), DS_OK);
    EXPECT_EQ(IDirectSound_SetCooperativeLevel(d.sound, window, DSSCL_PRIORITY), DS_OK);
    // The notification flag has to be set at creation, as DirectSound offers the notify interface
    // just for buffers made with it.
    DSBUFFERDESC description{20, DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2, bytes, 0, &format};
    EXPECT_EQ(IDirectSound_CreateSoundBuffer(d.sound, &description, &d.stream, nullptr), DS_OK);
    // Auto-reset events: a successful wait clears them.
    for (HANDLE& event : d.events) event = CreateEventA(nullptr, 0, 0, nullptr);
    EXPECT_EQ(IDirectSoundBuffer_QueryInterface(d.stream, IID_IDirectSoundNotify,
                                                reinterpret_cast<void**>(&d.notify)),
              DS_OK);
    const DSBPOSITIONNOTIFY positions[2] = {{0, d.events[0]}, {bytes / 2, d.events[1]}};
    EXPECT_EQ(IDirectSoundNotify_SetNotificationPositions(d.notify, 2, positions), DS_OK);
    d.start = headless::NowMicros();
    return d;
}

// Polls without waiting. A true answer also consumes the signal, so asking twice about one
// notification gives true and then false.
bool Signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

void Fill(Device& d, DWORD offset, DWORD bytes, uint8_t value) {
    void *first, *second;
    DWORD firstBytes, secondBytes;
    // A range that runs past the end of the buffer comes back in two parts, otherwise the second
    // pointer is null.
    ASSERT_EQ(IDirectSoundBuffer_Lock(d.stream, offset, bytes, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
    std::memset(first, value, firstBytes);
    if (second) std::memset(second, value, secondBytes);
    IDirectSoundBuffer_Unlock(d.stream, first, firstBytes, second, secondBytes);
}

TEST(Sound, PlayAtZeroSignalsOffsetZeroAtOnceAndEachHalfWhenPassed) {
    Device d = Open();
    EXPECT_FALSE(Signalled(d.events[0]));
    ASSERT_EQ(IDirectSoundBuffer_Play(d.stream, 0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_TRUE(Signalled(d.events[0]));
    EXPECT_FALSE(Signalled(d.events[1]));
    // One microsecond short of byte 500, so the next step of 1 must be what sets the event.
    headless::AdvanceMicros(499999);
    EXPECT_FALSE(Signalled(d.events[1]));
    headless::AdvanceMicros(1);
    EXPECT_TRUE(Signalled(d.events[1]));
    // A wait of the main thread moves time to the next notification.
    EXPECT_EQ(WaitForSingleObject(d.events[0], INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(headless::NowMicros(), d.start + 1000000) << "the loop came back to offset 0";
    const HANDLE both[2] = {d.events[0], d.events[1]};
    // Event 0 was consumed by the wait before, so the next one due is the middle of the second
    // round, at 1.5 seconds.
    EXPECT_EQ(WaitForMultipleObjects(2, both, 0, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(headless::NowMicros(), d.start + 1500000);
    DWORD status = 0;
    IDirectSoundBuffer_GetStatus(d.stream, &status);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, DSBSTATUS_PLAYING);
}

TEST(Sound, AOneShotBufferStopsAtItsEnd) {
    Device d = Open();
    IDirectSoundBuffer_Play(d.stream, 0, 0, 0);
    // Three times the buffer's length, yet the capture must end after one pass.
    headless::AdvanceMicros(3000000);
    // Starts at 1, so the 0 below has to come from the call.
    DWORD status = 1;
    IDirectSoundBuffer_GetStatus(d.stream, &status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(headless::PlayedSound().size(), BufferBytes);
}

TEST(Sound, StopKeepsThePositionAndPlayGoesOnFromIt) {
    Device d = Open();
    IDirectSoundBuffer_Play(d.stream, 0, 0, DSBPLAY_LOOPING);
    // Consumes the signal of the first Play, so the later check of this event speaks for the
    // second Play alone.
    ASSERT_TRUE(Signalled(d.events[0]));
    headless::AdvanceMicros(250000);
    IDirectSoundBuffer_Stop(d.stream);
    headless::AdvanceMicros(5000000);  // nothing plays meanwhile
    EXPECT_FALSE(Signalled(d.events[1]));
    const uint64_t resumed = headless::NowMicros();
    IDirectSoundBuffer_Play(d.stream, 0, 0, DSBPLAY_LOOPING);
    EXPECT_FALSE(Signalled(d.events[0])) << "position 250 is no notification offset";
    EXPECT_EQ(WaitForSingleObject(d.events[1], INFINITE), WAIT_OBJECT_0);
    // From position 250 to the middle at 500 there are 250 bytes left, hence 250 ms.
    EXPECT_EQ(headless::NowMicros(), resumed + 250000);
}

TEST(Sound, ThePositionMovesInWholeBlocks) {
    // 16-bit stereo at 1000 Hz: 4000 bytes a second in blocks of 4.
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 1000, 4000, 4, 16, 0};
    Device d = Open(format, 4000);
    IDirectSoundBuffer_Play(d.stream, 0, 0, DSBPLAY_LOOPING);
    headless::AdvanceMicros(1750);  // 7 bytes' worth: one block
    EXPECT_EQ(headless::PlayedSound().size(), 4u);
    // 2000 microseconds in total are exactly 8 bytes: the part of a block left over before must
    // have been kept.
    headless::AdvanceMicros(250);
    EXPECT_EQ(headless::PlayedSound().size(), 8u);
}

TEST(Sound, TheCaptureIsWhatThePositionPassedOver) {
    Device d = Open();
    Fill(d, 0, Half, 1);
    Fill(d, Half, Half, 2);
    IDirectSoundBuffer_Play(d.stream, 0, 0, DSBPLAY_LOOPING);
    headless::AdvanceMicros(1000000);
    // The position has just returned to 0, so the new data is heard from byte 1000 of the capture
    // on, while the bytes already captured keep their 1.
    Fill(d, 0, Half, 3);  // the first half again, before the loop comes back
    headless::AdvanceMicros(700000);
    const std::vector<uint8_t>& played = headless::PlayedSound();
    ASSERT_EQ(played.size(), 1700u);
    EXPECT_EQ(played[0], 1);
    EXPECT_EQ(played[499], 1);
    EXPECT_EQ(played[500], 2);
    EXPECT_EQ(played[1000], 3);
    // The second half was not rewritten, so its second pass repeats the 2.
    EXPECT_EQ(played[1500], 2);
}

// The refill thread: serves each half's event by writing the half just
// played with the number of the half it is writing. It takes real time over
// it; the backend must still not let virtual time go on before it is done.
std::atomic<int> gHalvesWritten{0};
// Points to a local of PlayWithRefillThread, which stays valid because that function waits for the
// thread before it returns.
Device* gDevice = nullptr;
HANDLE gStop = nullptr;

DWORD Refill(void*) {
    // The lowest signalled index wins, so a pending refill is served before the stop event.
    const HANDLE handles[3] = {gDevice->events[0], gDevice->events[1], gStop};
    uint8_t next = 2;
    for (;;) {
        const DWORD which = WaitForMultipleObjects(3, handles, 0, INFINITE);
        if (which == WAIT_OBJECT_0 + 2) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        // At offset 0 the first half starts to play, so the second one is written, and the other
        // way round in the middle. Numbers start at 2 because the first half is filled with 1
        // before playing.
        Fill(*gDevice, which == WAIT_OBJECT_0 ? Half : 0, Half, next++);
        ++gHalvesWritten;
    }
}

std::vector<uint8_t> PlayWithRefillThread() {
    Device d = Open();
    gDevice = &d;
    gStop = CreateEventA(nullptr, 0, 0, nullptr);
    // Reset here because the test calls this function twice.
    gHalvesWritten = 0;
    Fill(d, 0, Half, 1);
    HANDLE thread = CreateThread(nullptr, 16384, Refill, nullptr, 0, nullptr);
    IDirectSoundBuffer_Play(d.stream, 0, 0, DSBPLAY_LOOPING);
    // The notifications at 500 to 4000 fall in this call. The ninth one, for offset 0, comes from
    // Play itself.
    headless::AdvanceMicros(4250000);  // one call across eight notifications
    IDirectSoundBuffer_Stop(d.stream);
    SetEvent(gStop);
    // The thread uses d and both kinds of event, so it must have ended before anything is closed.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(gStop);
    for (HANDLE event : d.events) CloseHandle(event);
    IDirectSoundNotify_Release(d.notify);
    IDirectSoundBuffer_Release(d.stream);
    IDirectSound_Release(d.sound);
    const headless::Counts counts = headless::LiveCounts();
    EXPECT_EQ(counts.threads + counts.events + counts.directSound + counts.soundBuffers + counts.notifies, 0u)
        << headless::FormatCounts(counts);
    // Returned by value, so the first result outlives the reconfiguration made by the second run.
    return headless::PlayedSound();
}

TEST(Sound, TimeWaitsForTheRefillThreadSoWhatPlaysIsRepeatable) {
    const std::vector<uint8_t> played = PlayWithRefillThread();
    ASSERT_EQ(played.size(), 4250u);
    // Half k (from 0) was written with k + 1 before the position reached it.
    for (size_t at = 0; at < played.size(); at += 50) {
        // For example, byte 1250 is in half 2 and must hold 3. A late refill would leave an older
        // number there.
        ASSERT_EQ(played[at], uint8_t(at / Half + 1)) << "byte " << at;
    }
    EXPECT_EQ(gHalvesWritten.load(), 9) << "events at 0, 500, ... 4000";
    EXPECT_EQ(PlayWithRefillThread(), played);
}

}  // namespace
