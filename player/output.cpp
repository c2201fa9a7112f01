// Sound output: the device, the looping two-half stream buffer with its two
// position notifications, the player thread that refills the half just
// played (and plays a lost buffer again once it can be restored), and the
// orderly start, stop and release.
#include "player/output.h"

#include <algorithm>

uint32_t HalfSize;

namespace {

plat::LPDIRECTSOUNDBUFFER StreamBuffer;
plat::LPDIRECTSOUND Device;
plat::LPDIRECTSOUNDBUFFER PrimaryBuffer;
plat::LPDIRECTSOUNDNOTIFY Notify;
// Waited on in this order: the two HalfEvents, then the stop request.
constexpr plat::DWORD HalfEventCount = 2;
constexpr plat::DWORD WaitHandleCount = 3;
plat::HANDLE WaitHandles[WaitHandleCount];
plat::HANDLE& StopEvent = WaitHandles[2];
plat::HANDLE PlayerThreadHandle;

constexpr plat::DWORD StreamBufferCaps = plat::DSBCAPS_GETCURRENTPOSITION2 | plat::DSBCAPS_GLOBALFOCUS |
                                         plat::DSBCAPS_STICKYFOCUS | plat::DSBCAPS_CTRLPOSITIONNOTIFY;
static_assert(StreamBufferCaps == 0x1C100, "stream buffer flags");
constexpr size_t PlayerStackBytes = 16384;

plat::WAVEFORMATEX StreamFormat;
plat::DSBPOSITIONNOTIFY NotifyPositions[HalfEventCount];

// Mixes one half of the stream buffer, between a Lock and an Unlock; a lost
// buffer is restored first.
void FillHalf(uint32_t offset) {
    plat::DWORD status = 0;
    plat::IDirectSoundBuffer_GetStatus(StreamBuffer, &status);
    if ((status & plat::DSBSTATUS_BUFFERLOST) &&
        plat::IDirectSoundBuffer_Restore(StreamBuffer) != plat::DS_OK)
        return;
    void* first = nullptr;
    void* second = nullptr;
    plat::DWORD firstBytes = 0;
    plat::DWORD secondBytes = 0;
    if (plat::IDirectSoundBuffer_Lock(StreamBuffer, offset, HalfSize, &first, &firstBytes, &second,
                                      &secondBytes, 0) != plat::DS_OK)
        return;
    uint32_t frames = firstBytes;
    if (StreamKind & OutputStereo) frames >>= 1;
    if (StreamKind & Output16) frames >>= 1;
    MixFrames(static_cast<uint8_t*>(first), frames);
    plat::IDirectSoundBuffer_Unlock(StreamBuffer, first, firstBytes, second, secondBytes);
}

// A lost buffer stops and sends no more notifications, so the player thread
// waits with a time-out: a notification that is half a half late means the
// stream has stopped, and while it stays lost the thread tries again every
// RetryMillis.
constexpr plat::DWORD RetryMillis = 100;
plat::DWORD LateMillis;
// Set by the player thread when it has played the stream again; read once the
// thread has ended, when StopPlayback stops the stream a second time (its
// first Stop may have come before that Play).
bool Replayed;

// Brings a lost stream back after a time-out: restored, both halves mixed
// afresh (a lost buffer's contents are gone), the one the play position is in
// first, then played again from where it stopped. Returns whether the stream
// plays (or never stopped); false keeps the thread retrying. `stalled`: the
// last try restored and mixed but Play was refused.
bool ResumeStream(uint32_t playingHalf, bool stalled) {
    plat::DWORD status = 0;
    plat::IDirectSoundBuffer_GetStatus(StreamBuffer, &status);
    if (status & plat::DSBSTATUS_BUFFERLOST) {
        if (plat::IDirectSoundBuffer_Restore(StreamBuffer) != plat::DS_OK) return false;
        FillHalf(playingHalf);
        FillHalf(HalfSize - playingHalf);
    } else if (!stalled) {
        return true;  // a late notification, or a Stop: nothing was lost
    }
    if (plat::IDirectSoundBuffer_Play(StreamBuffer, 0, 0, plat::DSBPLAY_LOOPING) != plat::DS_OK) return false;
    Replayed = true;
    return true;
}

plat::DWORD PlayerThread(void*) {
    uint32_t playingHalf = 0;  // where the last notification put the play position
    bool stalled = false;      // the stream was found lost and does not play yet
    for (;;) {
        plat::DWORD which =
            plat::WaitForMultipleObjects(WaitHandleCount, WaitHandles, 0, stalled ? RetryMillis : LateMillis);
        if (which == plat::WAIT_OBJECT_0) {
            playingHalf = 0;
            FillHalf(HalfSize);  // play position at 0: the second half has just played
        } else if (which == plat::WAIT_OBJECT_0 + 1) {
            playingHalf = HalfSize;
            FillHalf(0);
        } else if (which == plat::WAIT_OBJECT_0 + 2) {
            return 0;  // stop asked for, between fills
        } else if (which == plat::WAIT_TIMEOUT) {
            stalled = !ResumeStream(playingHalf, stalled);
        }
    }
}

// Ends the player thread in an orderly way: it finishes the fill it is in,
// sees the stop event and returns; then its handle is closed.
void EndPlayerThread() {
    plat::SetEvent(StopEvent);
    plat::WaitForSingleObject(PlayerThreadHandle, plat::INFINITE);
    plat::CloseHandle(PlayerThreadHandle);
    PlayerThreadHandle = nullptr;
}

void CloseEvents() {
    for (plat::DWORD e = 0; e < WaitHandleCount; ++e) {
        if (WaitHandles[e]) plat::CloseHandle(WaitHandles[e]);
        WaitHandles[e] = nullptr;
    }
}

}  // namespace

PlayerResult OpenSoundOutput(plat::HWND window, uint32_t options) {
    if (plat::DirectSoundCreate(nullptr, &Device, nullptr) != plat::DS_OK) {
        Device = nullptr;
        return NoSoundDevice;
    }
    if (plat::IDirectSound_SetCooperativeLevel(Device, window, plat::DSSCL_PRIORITY) != plat::DS_OK) {
        CloseSoundOutput(false);
        return NoSoundDevice;
    }
    plat::DSBUFFERDESC primary{plat::BufferDescriptionSize, plat::DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    if (plat::IDirectSound_CreateSoundBuffer(Device, &primary, &PrimaryBuffer, nullptr) != plat::DS_OK)
        PrimaryBuffer = nullptr;  // the stream plays without a primary format

    if (options & HighPriorityThread) PlayerFlags |= HighPriority;
    if (options & StereoOutput) PlayerFlags |= OutputStereo;
    if (options & SixteenBitOutput) PlayerFlags |= Output16;
    plat::WORD channels = (options & StereoOutput) ? 2 : 1;
    plat::WORD bytesPerValue = (options & SixteenBitOutput) ? 2 : 1;
    StreamFormat.wFormatTag = plat::WAVE_FORMAT_PCM;
    StreamFormat.nChannels = channels;
    StreamFormat.nSamplesPerSec = Song.MixRate;
    StreamFormat.nBlockAlign = static_cast<plat::WORD>(channels * bytesPerValue);
    StreamFormat.nAvgBytesPerSec = Song.MixRate * StreamFormat.nBlockAlign;
    StreamFormat.wBitsPerSample = static_cast<plat::WORD>(8 * bytesPerValue);
    StreamFormat.cbSize = 0;
    plat::DWORD bufferBytes = StreamFormat.nAvgBytesPerSec;
    if (options & LongBuffer) bufferBytes *= 2;
    HalfSize = bufferBytes / 2;

    if (PrimaryBuffer && plat::IDirectSoundBuffer_SetFormat(PrimaryBuffer, &StreamFormat) != plat::DS_OK) {
        plat::IDirectSoundBuffer_Release(PrimaryBuffer);
        PrimaryBuffer = nullptr;
    }
    plat::DSBUFFERDESC stream{plat::BufferDescriptionSize, StreamBufferCaps, bufferBytes, 0, &StreamFormat};
    if (plat::IDirectSound_CreateSoundBuffer(Device, &stream, &StreamBuffer, nullptr) != plat::DS_OK) {
        StreamBuffer = nullptr;
        CloseSoundOutput(false);
        return NoSoundDevice;
    }
    for (plat::DWORD e = 0; e < WaitHandleCount; ++e) {
        WaitHandles[e] = plat::CreateEventA(nullptr, 0, 0, nullptr);
        if (!WaitHandles[e]) {
            CloseSoundOutput(false);
            return NoSoundEvent;
        }
    }
    void* notify = nullptr;
    if (plat::IDirectSoundBuffer_QueryInterface(StreamBuffer, plat::IID_IDirectSoundNotify, &notify) !=
            plat::DS_OK ||
        !notify) {
        CloseSoundOutput(false);
        return NoNotifyInterface;
    }
    Notify = static_cast<plat::LPDIRECTSOUNDNOTIFY>(notify);
    NotifyPositions[0] = plat::DSBPOSITIONNOTIFY{0, WaitHandles[0]};
    NotifyPositions[1] = plat::DSBPOSITIONNOTIFY{HalfSize, WaitHandles[1]};
    plat::IDirectSoundNotify_SetNotificationPositions(Notify, HalfEventCount, NotifyPositions);
    return PlayerOk;
}

void CloseSoundOutput(bool eventsLast) {
    if (Notify) plat::IDirectSoundNotify_Release(Notify);
    Notify = nullptr;
    if (!eventsLast) CloseEvents();
    if (StreamBuffer) plat::IDirectSoundBuffer_Release(StreamBuffer);
    StreamBuffer = nullptr;
    if (PrimaryBuffer) plat::IDirectSoundBuffer_Release(PrimaryBuffer);
    PrimaryBuffer = nullptr;
    if (Device) plat::IDirectSound_Release(Device);
    Device = nullptr;
    if (eventsLast) CloseEvents();
}

PlayerResult StartPlayback() {
    // A module parsed without the output (ParseModule) has nothing to play on.
    if ((PlayerFlags & (NotLoaded | Playing)) || !StreamBuffer) return NothingToStart;
    ResetPlaybackState();
    const plat::DWORD halfMillis = plat::DWORD(uint64_t(HalfSize) * 1000 / StreamFormat.nAvgBytesPerSec);
    LateMillis = std::max(halfMillis + halfMillis / 2, RetryMillis);
    PlayerThreadHandle = plat::CreateThread(nullptr, PlayerStackBytes, PlayerThread, nullptr, 0, nullptr);
    if (!PlayerThreadHandle) return NoPlayerThread;
    if (PlayerFlags & HighPriority)
        plat::SetThreadPriority(PlayerThreadHandle, plat::THREAD_PRIORITY_HIGHEST);
    PlayerTick();
    TickSamplesLeft = Song.SamplesPerTick;
    FillHalf(0);
    if (plat::IDirectSoundBuffer_Play(StreamBuffer, 0, 0, plat::DSBPLAY_LOOPING) != plat::DS_OK) {
        EndPlayerThread();
        return PlayRefused;
    }
    PlayerFlags |= Playing;
    return PlayerOk;
}

void StopPlayback() {
    if (!(PlayerFlags & Playing)) return;
    plat::IDirectSoundBuffer_Stop(StreamBuffer);
    EndPlayerThread();
    if (Replayed) plat::IDirectSoundBuffer_Stop(StreamBuffer);
    Replayed = false;
    PlayerFlags &= static_cast<uint8_t>(~Playing);
}
