// The sound half of the contract table: DirectSound's checks, reference
// counts, Lock over the wrap, notifications, Stop, Release and lost buffers.
#include <cstring>

#include "platform/emulation/results.h"
#include "platform/emulation/sound.h"
#include "tests/emulation/contract/contract.h"

namespace contract {
namespace {

using namespace plat;
using namespace emulation;

constexpr DWORD Rate = 44100;
constexpr DWORD Half = 8820;  // 0.1 s of 16-bit mono
constexpr WAVEFORMATEX Mono16 = {WAVE_FORMAT_PCM, 1, Rate, Rate * 2, 2, 16, 0};
constexpr WAVEFORMATEX Mono8 = {WAVE_FORMAT_PCM, 1, Rate, Rate, 1, 8, 0};
constexpr WAVEFORMATEX Stereo16 = {WAVE_FORMAT_PCM, 2, Rate, Rate * 4, 4, 16, 0};
// Without DSBCAPS_CTRLPOSITIONNOTIFY the buffer has no notify interface to query, as
// MisuseGetsItsCode shows. DSBCAPS_GLOBALFOCUS lets it sound whichever window has the focus.
constexpr DWORD StreamCaps = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
// GetStatus adds this bit while a buffer plays with DSBPLAY_LOOPING; a one-shot Play reports
// DSBSTATUS_PLAYING alone.
constexpr DWORD StatusLooping = 0x04;

// The player's shape: a device, a primary buffer with the stream's format,
// a looping stream of two halves with an event at each half's start.
struct Stream {
    // Null means there is nothing to release. A case that releases one of these itself must set it
    // back to null, or the destructor releases it a second time.
    LPDIRECTSOUND sound = nullptr;
    LPDIRECTSOUNDBUFFER primary = nullptr;
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    LPDIRECTSOUNDNOTIFY notify = nullptr;
    HANDLE halves[2] = {nullptr, nullptr};
    HANDLE stop = nullptr;

    bool Open(const WAVEFORMATEX& format = Mono16, bool withStop = false) {
        CHECK_IS(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
        if (!sound) return false;
        CHECK_IS(IDirectSound_SetCooperativeLevel(sound, SomeWindow, DSSCL_PRIORITY), DS_OK);
        DSBUFFERDESC primaryDescription = {BufferDescriptionSize, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
        CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &primaryDescription, &primary, nullptr), DS_OK);
        if (primary) CHECK_IS(IDirectSoundBuffer_SetFormat(primary, &format), DS_OK);
        const DWORD half = Half * format.nBlockAlign / 2;  // 0.1 s
        DSBUFFERDESC description = {BufferDescriptionSize, StreamCaps, 2 * half, 0, &format};
        CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &description, &buffer, nullptr), DS_OK);
        if (!buffer) return false;
        void* object = nullptr;
        CHECK_IS(IDirectSoundBuffer_QueryInterface(buffer, IID_IDirectSoundNotify, &object), DS_OK);
        notify = static_cast<LPDIRECTSOUNDNOTIFY>(object);
        for (HANDLE& event : halves) event = CreateEventA(nullptr, 0, 0, nullptr);
        stop = CreateEventA(nullptr, 0, 0, nullptr);
        DSBPOSITIONNOTIFY positions[3] = {{0, halves[0]}, {half, halves[1]}, {DSBPN_OFFSETSTOP, stop}};
        CHECK_IS(IDirectSoundNotify_SetNotificationPositions(notify, withStop ? 3 : 2, positions), DS_OK);
        return notify != nullptr;
    }

    // The order matters. The device goes after its buffers, because its release takes them with it
    // and their pointers would be stale. The events are closed last, because the final Release of
    // a playing buffer still signals its stop event.
    ~Stream() {
        if (notify) IDirectSoundNotify_Release(notify);
        if (buffer) IDirectSoundBuffer_Release(buffer);
        if (primary) IDirectSoundBuffer_Release(primary);
        if (sound) IDirectSound_Release(sound);
        for (HANDLE event : {halves[0], halves[1], stop}) {
            if (event) CloseHandle(event);
        }
    }

    // Waits for either event, not both, and returns WAIT_OBJECT_0 plus the index of the half
    // reached, or WAIT_TIMEOUT. If both are signalled, the lower index is returned first and the
    // other stays set for the next call.
    DWORD NextHalf(DWORD milliseconds = Patience) { return WaitForMultipleObjects(2, halves, 0, milliseconds); }
    // Each pass consumes one pending signal without waiting. This ends only when signals stop
    // coming faster than they are taken, so the cases call it after Stop.
    void Drain() {
        while (NextHalf(0) != WAIT_TIMEOUT) {
        }
    }
    DWORD Status() {
        // Starts at a value that no check expects, so a failed GetStatus cannot pass for a stopped
        // buffer, which reports 0.
        DWORD status = 0xFF;
        IDirectSoundBuffer_GetStatus(buffer, &status);
        return status;
    }
};

// Follows a looping stream from silence through several halves and back to silence, checking that
// the two events take turns and that none arrives outside Play and Stop.
void NotificationsAlternateFromOffsetZero() {
    Stream s;
    if (!s.Open()) return;
    CHECK_IS(s.Status(), 0u);
    // 200 ms is a full lap of the buffer, time enough for a stream that was wrongly running to
    // signal.
    CHECK_IS(s.NextHalf(200), WAIT_TIMEOUT);  // nothing before Play
    CHECK_IS(IDirectSoundBuffer_Play(s.buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    CHECK_IS(s.Status(), DSBSTATUS_PLAYING | StatusLooping);
    CHECK_IS(s.NextHalf(0), WAIT_OBJECT_0);  // offset 0: reached as Play starts from it
    // The signal for offset 0 was consumed above, so the second half comes next: i from 1 to 5
    // expects the indexes 1, 0, 1, 0, 1.
    for (int i = 1; i < 6; ++i) CHECK_IS(s.NextHalf(), WAIT_OBJECT_0 + i % 2);
    CHECK_IS(IDirectSoundBuffer_Stop(s.buffer), DS_OK);
    CHECK_IS(s.Status(), 0u);
    // Playback may have reached another half between the last wait and Stop. That signal is
    // legitimate and must not spoil the silence check that follows.
    s.Drain();
    CHECK_IS(s.NextHalf(300), WAIT_TIMEOUT);  // stopped: no more
}

// Shows that Stop is a pause: if it rewound the buffer, the next Play would signal offset 0 at
// once, as the first one does.
void StopKeepsThePositionAndPlayGoesOnFromIt() {
    Stream s;
    if (!s.Open()) return;
    CHECK_IS(IDirectSoundBuffer_Play(s.buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    CHECK_IS(s.NextHalf(0), WAIT_OBJECT_0);
    CHECK_IS(s.NextHalf(), WAIT_OBJECT_0 + 1);  // the position is in the second half now
    CHECK_IS(IDirectSoundBuffer_Stop(s.buffer), DS_OK);
    s.Drain();
    // 300 ms is longer than the 100 ms left at most before the wrap, so a stream that went on
    // playing would be noticed.
    CHECK_IS(s.NextHalf(300), WAIT_TIMEOUT);  // nothing plays meanwhile
    CHECK_IS(IDirectSoundBuffer_Play(s.buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    // Whatever Play itself signals (the half, where Stop left the position
    // right on it), offset 0 is not among it: the position was kept.
    for (DWORD woke; (woke = s.NextHalf(0)) != WAIT_TIMEOUT;) CHECK_IS(woke, WAIT_OBJECT_0 + 1);
    CHECK_IS(s.NextHalf(), WAIT_OBJECT_0);  // the wrap comes next
}

// Without DSBPLAY_LOOPING the two halves play once, 0.2 s in all. Reaching the end must clear the
// playing status by itself and signal the DSBPN_OFFSETSTOP entry, with no call to Stop.
void AOneShotBufferStopsAtItsEndAndSignalsItsStopEvent() {
    Stream s;
    if (!s.Open(Mono16, true)) return;
    CHECK_IS(IDirectSoundBuffer_Play(s.buffer, 0, 0, 0), DS_OK);
    CHECK_IS(s.Status(), DSBSTATUS_PLAYING);
    CHECK_IS(WaitForSingleObject(s.stop, Patience), WAIT_OBJECT_0);
    CHECK_IS(s.Status(), 0u);
}

// The stop event marks a change from playing to stopped, whether Stop or the last Release causes
// it. Stop on an idle buffer succeeds but signals nothing.
void StopAndReleaseOfAPlayingBufferSignalTheStopEvent() {
    Stream s;
    if (!s.Open(Mono16, true)) return;
    CHECK_IS(IDirectSoundBuffer_Stop(s.buffer), DS_OK);
    CHECK_IS(WaitForSingleObject(s.stop, 0), WAIT_TIMEOUT);  // it was not playing
    CHECK_IS(IDirectSoundBuffer_Play(s.buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    CHECK_IS(IDirectSoundBuffer_Stop(s.buffer), DS_OK);
    // This wait also resets the event, so the signal checked at the end can only come from the
    // Release.
    CHECK_IS(WaitForSingleObject(s.stop, 0), WAIT_OBJECT_0);
    CHECK_IS(IDirectSoundBuffer_Play(s.buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    // The notify interface holds a reference to the buffer, so it has to go first; otherwise
    // releasing the buffer would not be the last release and would not stop it.
    CHECK_IS(IDirectSoundNotify_Release(s.notify), 0u);
    s.notify = nullptr;
    CHECK_IS(IDirectSoundBuffer_Release(s.buffer), 0u);  // the last reference: it stops
    s.buffer = nullptr;
    // The stop handle belongs to the Stream and not to the buffer, so it can still be waited on
    // after the buffer is gone.
    CHECK_IS(WaitForSingleObject(s.stop, 0), WAIT_OBJECT_0);
}

// Walks through the ranges Lock can give and what Unlock accepts back. Each successful Lock is
// paired with an Unlock before the next successful one.
void LockingGivesTwoPartsOverTheWrap() {
    Stream s;
    if (!s.Open()) return;
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    // The buffer has 17640 bytes. From 8920 there are 8720 left to the end, which is Half - 100,
    // and the other 100 of the 8820 wanted come from the start.
    CHECK_IS(IDirectSoundBuffer_Lock(s.buffer, Half + 100, Half, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
    CHECK_IS(firstBytes, Half - 100);
    CHECK_IS(secondBytes, 100u);
    // The second part begins at the buffer's first byte, so the distance between the pointers is
    // the offset that was locked, 8920.
    CHECK_IS(static_cast<uint8_t*>(first) - static_cast<uint8_t*>(second), Half + 100);
    CHECK_IS(IDirectSoundBuffer_Unlock(s.buffer, first, firstBytes, second, secondBytes), DS_OK);
    CHECK_IS(IDirectSoundBuffer_Unlock(s.buffer, first, firstBytes, second, secondBytes),
             DSERR_INVALIDCALL);  // no Lock
    // Exactly the whole buffer from offset 0 ends at the end without wrapping, so the second
    // pointer is null and its size 0.
    CHECK_IS(IDirectSoundBuffer_Lock(s.buffer, 0, 2 * Half, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
    CHECK_IS(firstBytes, 2 * Half);
    CHECK_THAT(second == nullptr);
    CHECK_IS(secondBytes, 0u);
    int16_t outside[2];
    // A refused Unlock leaves the lock in place: after a foreign pointer and a size one byte too
    // large, the correct pair is still accepted.
    CHECK_IS(IDirectSoundBuffer_Unlock(s.buffer, outside, 2, nullptr, 0), DSERR_INVALIDPARAM);
    CHECK_IS(IDirectSoundBuffer_Unlock(s.buffer, first, firstBytes + 1, nullptr, 0), DSERR_INVALIDPARAM);
    CHECK_IS(IDirectSoundBuffer_Unlock(s.buffer, first, firstBytes, nullptr, 0), DS_OK);
    // Offsets run from 0 to 17639, so 2 * Half is the first one outside, however few bytes are
    // asked for.
    CHECK_IS(IDirectSoundBuffer_Lock(s.buffer, 2 * Half, 4, &first, &firstBytes, &second, &secondBytes, 0),
         DSERR_INVALIDPARAM);  // past the end
    CHECK_IS(IDirectSoundBuffer_Lock(s.buffer, 0, 0, &first, &firstBytes, &second, &secondBytes, 0),
             DSERR_INVALIDPARAM);
    CHECK_IS(IDirectSoundBuffer_Lock(s.buffer, Half + 100, Half, &first, &firstBytes, nullptr, nullptr, 0),
         DSERR_INVALIDPARAM);  // it wraps, and there is no second part to take it
    // DSBLOCK_ENTIREBUFFER: the whole buffer whatever the size; from the
    // write cursor: where the sink has taken up to (0 before Play).
    CHECK_IS(IDirectSoundBuffer_Lock(s.buffer, 0, 0, &first, &firstBytes, &second, &secondBytes, 0x2), DS_OK);
    CHECK_IS(firstBytes, 2 * Half);
    CHECK_IS(IDirectSoundBuffer_Unlock(s.buffer, first, firstBytes, nullptr, 0), DS_OK);
    void* start = first;
    // The offset 500 is ignored with this flag. Nothing has played, so the write cursor is at 0
    // and the pointer equals the buffer's start.
    CHECK_IS(IDirectSoundBuffer_Lock(s.buffer, 500, 100, &first, &firstBytes, &second, &secondBytes, 0x1), DS_OK);
    CHECK_THAT(first == start);
    CHECK_IS(IDirectSoundBuffer_Unlock(s.buffer, first, firstBytes, nullptr, 0), DS_OK);
}

// Opens one stream per format and reads every byte before anything has been written to it.
void NewBuffersHoldSilence() {
    for (const WAVEFORMATEX* format : {&Mono16, &Mono8}) {
        Stream s;
        if (!s.Open(*format)) return;
        void* first = nullptr;
        DWORD bytes = 0;
        CHECK_IS(IDirectSoundBuffer_Lock(s.buffer, 0, 0, &first, &bytes, nullptr, nullptr, 0x2), DS_OK);
        // 8-bit PCM is unsigned and rests at its midpoint, 0x80; 16-bit PCM is signed and rests at
        // zero. Filling both with zeros would make the 8-bit buffer start at full negative swing.
        const uint8_t silence = format->wBitsPerSample == 8 ? 0x80 : 0x00;
        bool all = true;
        for (DWORD i = 0; i < bytes; ++i) all = all && static_cast<uint8_t*>(first)[i] == silence;
        CHECK_THAT(all);
        IDirectSoundBuffer_Unlock(s.buffer, first, bytes, nullptr, 0);
    }
}

// One misuse per row: the call and the code it gets.
void MisuseGetsItsCode() {
    LPDIRECTSOUND sound = nullptr;
    CHECK_IS(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
    CHECK_IS(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    if (!sound) return;
    LPDIRECTSOUNDBUFFER buffer = nullptr, primary = nullptr;
    DSBUFFERDESC stream = {BufferDescriptionSize, StreamCaps, 2 * Half, 0, &Mono16};
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &stream, &buffer, nullptr), DSERR_INVALIDCALL);  // no level yet
    CHECK_IS(IDirectSound_SetCooperativeLevel(sound, nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    CHECK_IS(IDirectSound_SetCooperativeLevel(sound, SomeWindow, 5), DSERR_INVALIDPARAM);
    CHECK_IS(IDirectSound_SetCooperativeLevel(nullptr, SomeWindow, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    CHECK_IS(IDirectSound_SetCooperativeLevel(sound, SomeWindow, 1), DS_OK);  // DSSCL_NORMAL
    DSBUFFERDESC primaryDescription = {BufferDescriptionSize, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &primaryDescription, &primary, nullptr), DS_OK);
    CHECK_IS(IDirectSoundBuffer_SetFormat(primary, &Mono16), DSERR_PRIOLEVELNEEDED);
    CHECK_IS(IDirectSound_SetCooperativeLevel(sound, SomeWindow, DSSCL_PRIORITY), DS_OK);
    const WAVEFORMATEX threeChannels = {WAVE_FORMAT_PCM, 3, Rate, Rate * 6, 6, 16, 0};
    CHECK_IS(IDirectSoundBuffer_SetFormat(primary, &threeChannels), DSERR_BADFORMAT);
    CHECK_IS(IDirectSoundBuffer_SetFormat(primary, nullptr), DSERR_INVALIDPARAM);  // as the Windows backend answers
    CHECK_IS(IDirectSoundBuffer_SetFormat(primary, &Mono16), DS_OK);
    DSBUFFERDESC wrongSize = {24, StreamCaps, 2 * Half, 0, &Mono16};
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &wrongSize, &buffer, nullptr), DSERR_INVALIDPARAM);
    DSBUFFERDESC tiny = {BufferDescriptionSize, StreamCaps, 3, 0, &Mono16};
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &tiny, &buffer, nullptr), DSERR_INVALIDPARAM);
    DSBUFFERDESC badFormat = {BufferDescriptionSize, StreamCaps, 2 * Half, 0, &threeChannels};
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &badFormat, &buffer, nullptr), DSERR_BADFORMAT);
    DSBUFFERDESC primaryWithBytes = {BufferDescriptionSize, DSBCAPS_PRIMARYBUFFER, 4, 0, nullptr};
    LPDIRECTSOUNDBUFFER other = nullptr;
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &primaryWithBytes, &other, nullptr), DSERR_INVALIDPARAM);
    DSBUFFERDESC plain = {BufferDescriptionSize, 0, 2 * Half, 0, &Mono16};  // without DSBCAPS_CTRLPOSITIONNOTIFY
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &plain, &other, nullptr), DS_OK);
    CHECK_IS(IDirectSound_CreateSoundBuffer(sound, &stream, &buffer, nullptr), DS_OK);
    void* object = reinterpret_cast<void*>(1);
    CHECK_IS(IDirectSoundBuffer_QueryInterface(other, IID_IDirectSoundNotify, &object), E_NOINTERFACE);
    CHECK_THAT(object == nullptr);
    CHECK_IS(IDirectSoundBuffer_QueryInterface(primary, IID_IDirectSoundNotify, &object), E_NOINTERFACE);
    const GUID someOther = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    CHECK_IS(IDirectSoundBuffer_QueryInterface(buffer, someOther, &object), E_NOINTERFACE);
    CHECK_IS(IDirectSoundBuffer_QueryInterface(buffer, IID_IDirectSoundNotify, nullptr), E_INVALIDARG);
    CHECK_IS(IDirectSoundBuffer_SetFormat(buffer, &Mono16), DSERR_INVALIDCALL);  // the primary only
    CHECK_IS(IDirectSoundBuffer_GetStatus(buffer, nullptr), DSERR_INVALIDPARAM);
    CHECK_IS(IDirectSoundBuffer_Play(buffer, 1, 0, DSBPLAY_LOOPING), DSERR_INVALIDPARAM);  // reserved
    CHECK_IS(IDirectSoundBuffer_Play(buffer, 0, 1, DSBPLAY_LOOPING), DSERR_INVALIDPARAM);  // a priority
    CHECK_IS(IDirectSoundBuffer_Play(primary, 0, 0, DSBPLAY_LOOPING), DS_OK);
    CHECK_IS(IDirectSoundBuffer_Play(primary, 0, 0, 0), DSERR_INVALIDPARAM);  // the primary only loops
    void* first = nullptr;
    DWORD bytes = 0;
    CHECK_IS(IDirectSoundBuffer_Lock(primary, 0, 4, &first, &bytes, nullptr, nullptr, 0), DSERR_PRIOLEVELNEEDED);
    CHECK_IS(IDirectSoundBuffer_QueryInterface(buffer, IID_IDirectSoundNotify, &object), DS_OK);
    LPDIRECTSOUNDNOTIFY notify = static_cast<LPDIRECTSOUNDNOTIFY>(object);
    HANDLE event = CreateEventA(nullptr, 0, 0, nullptr);
    HANDLE closed = CreateEventA(nullptr, 0, 0, nullptr);
    CloseHandle(closed);
    const DSBPOSITIONNOTIFY pastTheEnd[1] = {{2 * Half, event}};
    CHECK_IS(IDirectSoundNotify_SetNotificationPositions(notify, 1, pastTheEnd), DSERR_INVALIDPARAM);
    const DSBPOSITIONNOTIFY noEvent[1] = {{0, closed}};
    CHECK_IS(IDirectSoundNotify_SetNotificationPositions(notify, 1, noEvent), DSERR_INVALIDPARAM);
    CHECK_IS(IDirectSoundNotify_SetNotificationPositions(notify, 1, nullptr), DSERR_INVALIDPARAM);
    const DSBPOSITIONNOTIFY atZero[1] = {{0, event}};
    CHECK_IS(IDirectSoundNotify_SetNotificationPositions(notify, 1, atZero), DS_OK);
    CHECK_IS(IDirectSoundBuffer_Play(buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    CHECK_IS(IDirectSoundNotify_SetNotificationPositions(notify, 1, atZero), DSERR_INVALIDCALL);  // only while stopped
    CHECK_IS(IDirectSoundBuffer_Stop(buffer), DS_OK);
    IDirectSoundNotify_Release(notify);
    IDirectSoundBuffer_Release(buffer);
    IDirectSoundBuffer_Release(other);
    IDirectSoundBuffer_Release(primary);
    CHECK_IS(IDirectSound_Release(sound), 0u);
    CHECK_IS(IDirectSound_Release(sound), 0u);  // no longer a device
    CHECK_IS(IDirectSoundBuffer_GetStatus(buffer, &bytes), DSERR_INVALIDPARAM);  // no longer a buffer
    CloseHandle(event);
}

// Follows the counts down. After Open and the second query the notify interface has two
// references, and it holds one on the buffer, so the buffer outlives its own Release and ends with
// the interface's last one.
void ReferencesKeepTheBufferUntilTheLastRelease() {
    Stream s;
    if (!s.Open()) return;
    void* again = nullptr;
    CHECK_IS(IDirectSoundBuffer_QueryInterface(s.buffer, IID_IDirectSoundNotify, &again), DS_OK);
    CHECK_THAT(again == s.notify);  // one interface per buffer
    CHECK_IS(IDirectSoundNotify_Release(s.notify), 1u);
    CHECK_IS(IDirectSoundBuffer_Release(s.buffer), 1u);  // the interface still holds it
    DWORD status = 0;
    CHECK_IS(IDirectSoundBuffer_GetStatus(s.buffer, &status), DS_OK);
    CHECK_IS(IDirectSoundNotify_Release(s.notify), 0u);
    CHECK_IS(IDirectSoundBuffer_GetStatus(s.buffer, &status), DSERR_INVALIDPARAM);
    s.buffer = nullptr;
    s.notify = nullptr;
    // The device takes its buffers with it.
    CHECK_IS(IDirectSound_Release(s.sound), 0u);
    // The primary was never released by itself; its pointer went stale with the device, and so
    // both are set to null below for the destructor.
    CHECK_IS(IDirectSoundBuffer_GetStatus(s.primary, &status), DSERR_INVALIDPARAM);
    s.sound = nullptr;
    s.primary = nullptr;
    // The counts are added up, so a single object of any kind left behind fails the check.
    const SoundCounts counts = CountSound();
    CHECK_IS(counts.devices + counts.buffers + counts.notifies, 0u);
}

// A lost buffer reports DSBSTATUS_BUFFERLOST in place of the playing bits and refuses work with
// DSERR_BUFFERLOST. Restore brings it back stopped, so the caller has to call Play again.
void ALostBufferRefusesLockAndPlayUntilRestored() {
    Stream s;
    if (!s.Open()) return;
    CHECK_IS(IDirectSoundBuffer_Play(s.buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    LoseSoundBuffers();
    CHECK_IS(s.Status(), DSBSTATUS_BUFFERLOST);
    void* first = nullptr;
    DWORD bytes = 0;
    CHECK_IS(IDirectSoundBuffer_Lock(s.buffer, 0, 4, &first, &bytes, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    CHECK_IS(IDirectSoundBuffer_Play(s.buffer, 0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
    CHECK_IS(IDirectSoundBuffer_Restore(s.buffer), DS_OK);
    CHECK_IS(s.Status(), 0u);
    CHECK_IS(IDirectSoundBuffer_Lock(s.buffer, 0, 4, &first, &bytes, nullptr, nullptr, 0), DS_OK);
    CHECK_IS(IDirectSoundBuffer_Unlock(s.buffer, first, bytes, nullptr, 0), DS_OK);
    CHECK_IS(IDirectSoundBuffer_Play(s.buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    // The first wait may be met by the signal for offset 0 left from either Play. The second needs
    // a further one, which shows that playback moves on. Which half it is does not matter here.
    CHECK_THAT(s.NextHalf() != WAIT_TIMEOUT);  // it plays again
    CHECK_THAT(s.NextHalf() != WAIT_TIMEOUT);
}

// The device mixes every buffer that plays, whatever its format: a second
// buffer of another format is made and plays beside the first (SDL and the
// page refused it with DSERR_BADFORMAT).
void ASecondBufferOfAnotherFormatPlaysBesideTheFirst() {
    Stream first, second;
    if (!first.Open(Stereo16) || !second.Open(Mono8)) return;
    CHECK_IS(IDirectSoundBuffer_Play(first.buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    CHECK_IS(IDirectSoundBuffer_Play(second.buffer, 0, 0, DSBPLAY_LOOPING), DS_OK);
    for (int i = 0; i < 3; ++i) {
        CHECK_THAT(first.NextHalf() != WAIT_TIMEOUT);
        CHECK_THAT(second.NextHalf() != WAIT_TIMEOUT);
    }
}

// The seam's records and limits, as the Windows backend checks them too: the
// first form of the buffer description only, at most
// MaxNotificationPositions positions.
void TheSeamsSizesAndLimitsHold() {
    Stream s;
    if (!s.Open()) return;
    LPDIRECTSOUNDBUFFER other = nullptr;
    DSBUFFERDESC secondForm = {36, StreamCaps, 2 * Half, 0, &Mono16};  // with the 3D algorithm: not the seam's
    CHECK_IS(IDirectSound_CreateSoundBuffer(s.sound, &secondForm, &other, nullptr), DSERR_INVALIDPARAM);
    DSBPOSITIONNOTIFY positions[MaxNotificationPositions + 1];
    for (DWORD i = 0; i <= MaxNotificationPositions; ++i) positions[i] = {i * 2, s.halves[i % 2]};
    CHECK_IS(IDirectSoundNotify_SetNotificationPositions(s.notify, MaxNotificationPositions + 1, positions),
             DSERR_INVALIDPARAM);
    CHECK_IS(IDirectSoundNotify_SetNotificationPositions(s.notify, MaxNotificationPositions, positions), DS_OK);
}

void NoDeviceMakesDirectSoundCreateFailAndALaterOneWorks() {
    SoundDevicePresent(false);
    // A non-null start value lets the check below show that a failed create writes null.
    LPDIRECTSOUND sound = reinterpret_cast<LPDIRECTSOUND>(uintptr_t{1});
    CHECK_IS(DirectSoundCreate(nullptr, &sound, nullptr), DSERR_NODRIVER);
    CHECK_THAT(sound == nullptr);
    // The device appears in the same run, so an earlier failure must not be remembered by later
    // calls.
    SoundDevicePresent(true);
    CHECK_IS(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    LPDIRECTSOUND second = nullptr;
    CHECK_IS(DirectSoundCreate(nullptr, &second, nullptr), DS_OK);  // more than one device object
    CHECK_THAT(second != nullptr && second != sound);
    CHECK_IS(IDirectSound_Release(second), 0u);
    CHECK_IS(IDirectSound_Release(sound), 0u);
}

}  // namespace

const Case SoundCases[] = {
    {"notifications alternate from offset 0, as the sink takes the halves", NotificationsAlternateFromOffsetZero},
    {"Stop keeps the position and Play goes on from it", StopKeepsThePositionAndPlayGoesOnFromIt},
    {"a one-shot buffer stops at its end and signals its stop event", AOneShotBufferStopsAtItsEndAndSignalsItsStopEvent},
    {"Stop and the last Release of a playing buffer signal the stop event", StopAndReleaseOfAPlayingBufferSignalTheStopEvent},
    {"Lock gives two parts over the wrap; Unlock takes only what Lock gave", LockingGivesTwoPartsOverTheWrap},
    {"new buffers hold silence (0 for 16-bit, 0x80 for 8-bit)", NewBuffersHoldSilence},
    {"each misuse gets its code", MisuseGetsItsCode},
    {"references keep a buffer until the last Release", ReferencesKeepTheBufferUntilTheLastRelease},
    {"a lost buffer refuses Lock and Play until Restore", ALostBufferRefusesLockAndPlayUntilRestored},
    {"no device makes DirectSoundCreate fail; a later one works", NoDeviceMakesDirectSoundCreateFailAndALaterOneWorks},
    {"a second buffer of another format plays beside the first", ASecondBufferOfAnotherFormatPlaysBesideTheFirst},
    {"the description's size and the number of positions are the seam's", TheSeamsSizesAndLimitsHold},
};
// Computed here, where the array's length is known, so that adding a row needs no other change.
const size_t SoundCaseCount = sizeof(SoundCases) / sizeof(SoundCases[0]);

}  // namespace contract
