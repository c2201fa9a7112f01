// The DirectSound calls of the emulating backends: objects, argument checks,
// reference counts, Lock and Unlock over the wrap, Play, Stop, notifications
// and lost buffers. The sink (sound.h) moves the play positions.
#include "platform/emulation/sound.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/emulation/faults.h"
#include "platform/emulation/handles.h"
#include "platform/emulation/kernel.h"
#include "platform/emulation/results.h"
#include "platform/emulation/trace.h"
#include "platform/emulation/wave_format.h"

namespace plat {

// {b0210783-89cd-11d0-af08-00a0c925cd16}
const GUID IID_IDirectSoundNotify = {0xb0210783, 0x89cd, 0x11d0, {0xaf, 0x08, 0x00, 0xa0, 0xc9, 0x25, 0xcd, 0x16}};

}  // namespace plat

namespace emulation {
namespace {

using namespace plat;

constexpr DWORD DSBSTATUS_LOOPING = 0x04;
constexpr DWORD DSBSIZE_MIN = 4, DSBSIZE_MAX = 0x0FFFFFFF;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1, DSBLOCK_ENTIREBUFFER = 0x2;
constexpr DWORD DescriptionSizeFirst = 20;   // without the 3D algorithm
constexpr DWORD DescriptionSizeSecond = 36;  // with it
constexpr DWORD DSSCL_NORMAL = 1, DSSCL_WRITEPRIMARY = 4;
// The primary buffer's format until SetFormat: what the platform mixes at.
constexpr WAVEFORMATEX PrimaryFormat{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
// Silence: 16-bit samples centre on 0, 8-bit ones on 128.
constexpr uint8_t Silence8 = 0x80, Silence16 = 0x00;

// The tables are never destroyed, so a player thread still running at exit
// finds them; released objects are freed.
auto& gDevices = *new HandleTable<IDirectSound>;
auto& gBuffers = *new HandleTable<IDirectSoundBuffer>;
auto& gNotifies = *new HandleTable<IDirectSoundNotify>;
uint32_t gDeviceObjects = 0;  // made and not released: the host's device is open while any is

class Held {
  public:
    Held() { LockSound(); }
    ~Held() { UnlockSound(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

void StopBuffer(IDirectSoundBuffer& b) {
    if (!b.playing) return;
    SinkCatchUp(b);
    if (!b.playing) return;  // it reached its end meanwhile
    b.position = PlayPosition(b);
    b.playing = false;
    SignalStopEvents(b);
}

// Stops the buffer and frees it with its notification interface.
void ReleaseBuffer(IDirectSoundBuffer& b) {
    StopBuffer(b);
    if (b.notify) gNotifies.Free(gNotifies.HandleOf(b.notify));
    gBuffers.Free(gBuffers.HandleOf(&b));
}

bool AnySecondary() {
    bool any = false;
    gBuffers.ForEach([&](IDirectSoundBuffer*, const IDirectSoundBuffer& b) { any |= !b.primary; });
    return any;
}

}  // namespace

uint64_t BytesToOffset(const IDirectSoundBuffer& b, DWORD offset) {
    const uint64_t size = b.memory.size();
    const uint64_t now = b.position + b.taken;
    uint64_t target = (now / size) * size + offset;
    if (target <= now) target += size;
    return target - now;
}

DWORD PlayPosition(const IDirectSoundBuffer& b) {
    if (!b.playing || b.memory.empty()) return b.position;
    return DWORD((b.position + b.taken) % b.memory.size());
}

void SignalStopEvents(IDirectSoundBuffer& b) {
    for (const DSBPOSITIONNOTIFY& n : b.notifications) {
        if (n.dwOffset == DSBPN_OFFSETSTOP) SetEvent(n.hEventNotify);
    }
}

void SignalReached(IDirectSoundBuffer& b, uint64_t takenAt) {
    const uint64_t at = (b.position + takenAt) % b.memory.size();
    for (const DSBPOSITIONNOTIFY& n : b.notifications) {
        if (n.dwOffset != DSBPN_OFFSETSTOP && at == n.dwOffset) SetEvent(n.hEventNotify);
    }
}

void VisitBuffers(void (*visit)(IDirectSoundBuffer& buffer, void* context), void* context) {
    gBuffers.ForEach([&](IDirectSoundBuffer*, IDirectSoundBuffer& b) { visit(b, context); });
}

namespace {
bool gDeviceGone = false;  // the host's device is away: nothing is restored
}  // namespace

void SoundDeviceGone(bool gone) {
    {
        Held hold;
        gDeviceGone = gone;  // first: no Restore gets in before the loss
    }
    if (gone) LoseSoundBuffers();
}

void LoseSoundBuffers() {
    Held hold;
    gBuffers.ForEach([&](IDirectSoundBuffer*, IDirectSoundBuffer& b) {
        if (b.primary) return;
        StopBuffer(b);
        b.lost = true;
    });
}

void ResetSound() {
    Held hold;
    gNotifies.Clear();
    gBuffers.Clear();
    gDevices.Clear();
    gDeviceGone = false;
}

SoundCounts CountSound() {
    Held hold;
    return SoundCounts{gDevices.Count(), gBuffers.Count(), gNotifies.Count()};
}

// The defaults of a sink that takes whole blocks when it comes for them and
// needs no word at a buffer's making or start; a backend's own definitions
// take their place.
__attribute__((weak)) void SinkBufferMade(plat::IDirectSoundBuffer&) {}
__attribute__((weak)) void SinkPlayStarted(plat::IDirectSoundBuffer&) {}
__attribute__((weak)) void SinkCatchUp(plat::IDirectSoundBuffer&) {}
__attribute__((weak)) void SinkStarted() {}

}  // namespace emulation

namespace plat {

using namespace emulation;

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, void* outer) {
    TraceCall("DirectSoundCreate");
    if (!directSound || outer || device) return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (CallFails(FaultStep::DirectSoundCreate)) return DSERR_NODRIVER;
    const HRESULT opened = gDeviceObjects ? DS_OK : OpenSoundDevice();
    if (opened != DS_OK) return opened;
    Held hold;
    ++gDeviceObjects;
    *directSound = gDevices.Add(std::make_unique<IDirectSound>());
    return DS_OK;
}

HRESULT IDirectSound_SetCooperativeLevel(LPDIRECTSOUND deviceHandle, HWND window, DWORD level) {
    TraceCall("IDirectSound_SetCooperativeLevel %u", level);
    Held hold;
    IDirectSound* directSound = gDevices.Find(deviceHandle);
    if (!directSound) return DSERR_INVALIDPARAM;
    if (CallFails(FaultStep::DirectSoundSetCooperativeLevel)) return E_FAIL;
    if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    directSound->level = level;
    return DS_OK;
}

HRESULT IDirectSound_CreateSoundBuffer(LPDIRECTSOUND deviceHandle, const DSBUFFERDESC* description,
                                       LPDIRECTSOUNDBUFFER* buffer, void* outer) {
    bool others = false;
    {
        Held hold;
        IDirectSound* directSound = gDevices.Find(deviceHandle);
        if (!directSound) return DSERR_INVALIDPARAM;
        if (!description || !buffer || outer ||
            (description->dwSize != DescriptionSizeFirst && description->dwSize != DescriptionSizeSecond)) {
            return DSERR_INVALIDPARAM;
        }
        *buffer = nullptr;
        if (!directSound->level) return DSERR_INVALIDCALL;  // no co-operative level yet
        const bool primary = (description->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
        TraceCall("IDirectSound_CreateSoundBuffer %s flags 0x%X bytes %u", primary ? "primary" : "secondary",
                   description->dwFlags, description->dwBufferBytes);
        if (primary) {
            if (description->dwBufferBytes || description->lpwfxFormat) return DSERR_INVALIDPARAM;
            if (CallFails(FaultStep::CreateSoundBufferPrimary)) return E_FAIL;
            auto made = std::make_unique<IDirectSoundBuffer>();
            made->owner = directSound;
            made->primary = true;
            made->flags = description->dwFlags;
            made->format = PrimaryFormat;
            *buffer = gBuffers.Add(std::move(made));
            return DS_OK;
        }
        if (!ValidFormat(description->lpwfxFormat)) return DSERR_BADFORMAT;
        if (description->dwBufferBytes < DSBSIZE_MIN || description->dwBufferBytes > DSBSIZE_MAX) {
            return DSERR_INVALIDPARAM;
        }
        if (CallFails(FaultStep::CreateSoundBufferStream)) return E_FAIL;
        others = AnySecondary();
    }
    // Outside the lock: a sink may reopen its device for the format.
    const HRESULT taken = SinkTakesFormat(*description->lpwfxFormat, others);
    if (taken != DS_OK) return taken;
    Held hold;
    IDirectSound* directSound = gDevices.Find(deviceHandle);
    if (!directSound) return DSERR_INVALIDPARAM;
    auto made = std::make_unique<IDirectSoundBuffer>();
    made->owner = directSound;
    made->flags = description->dwFlags;
    made->format = *description->lpwfxFormat;
    made->memory.assign(description->dwBufferBytes, made->format.wBitsPerSample == 8 ? Silence8 : Silence16);
    SinkBufferMade(*made);
    *buffer = gBuffers.Add(std::move(made));
    return DS_OK;
}

uint32_t IDirectSound_Release(LPDIRECTSOUND deviceHandle) {
    TraceCall("IDirectSound_Release");
    uint32_t left = 0;
    {
        Held hold;
        IDirectSound* directSound = gDevices.Find(deviceHandle);
        if (!directSound) return 0;
        left = --directSound->references;
        if (left) return left;
        // The device takes its buffers with it.
        gBuffers.ForEach([&](IDirectSoundBuffer*, IDirectSoundBuffer& b) {
            if (b.owner == directSound) StopBuffer(b);
        });
        gNotifies.FreeIf([&](const IDirectSoundNotify& n) { return n.buffer->owner == directSound; });
        gBuffers.FreeIf([&](const IDirectSoundBuffer& b) { return b.owner == directSound; });
        gDevices.Free(deviceHandle);
    }
    if (--gDeviceObjects == 0) CloseSoundDevice();
    return 0;
}

HRESULT IDirectSoundBuffer_SetFormat(LPDIRECTSOUNDBUFFER bufferHandle, const WAVEFORMATEX* format) {
    TraceCall("IDirectSoundBuffer_SetFormat");
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    if (!buffer->primary) return DSERR_INVALIDCALL;
    if (buffer->owner->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    if (CallFails(FaultStep::SetFormat)) return E_FAIL;
    if (!ValidFormat(format)) return DSERR_BADFORMAT;
    buffer->format = *format;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_QueryInterface(LPDIRECTSOUNDBUFFER bufferHandle, const GUID& interfaceId,
                                          void** object) {
    TraceCall("IDirectSoundBuffer_QueryInterface");
    Held hold;
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    if (std::memcmp(&interfaceId, &IID_IDirectSoundNotify, sizeof(GUID)) != 0) return E_NOINTERFACE;
    if (!(buffer->flags & DSBCAPS_CTRLPOSITIONNOTIFY) || buffer->primary) return E_NOINTERFACE;
    if (CallFails(FaultStep::QueryInterfaceNotify)) return E_NOINTERFACE;
    IDirectSoundNotify* made = buffer->notify;
    if (made) {
        ++made->references;
        *object = gNotifies.HandleOf(made);
        return DS_OK;
    }
    auto fresh = std::make_unique<IDirectSoundNotify>();
    fresh->buffer = buffer;
    buffer->notify = fresh.get();
    *object = gNotifies.Add(std::move(fresh));
    ++buffer->references;  // the interface keeps its buffer until its own last Release
    return DS_OK;
}

HRESULT IDirectSoundBuffer_GetStatus(LPDIRECTSOUNDBUFFER bufferHandle, DWORD* status) {
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer || !status) return DSERR_INVALIDPARAM;
    *status = 0;
    if (buffer->playing) *status |= DSBSTATUS_PLAYING | (buffer->looping ? DSBSTATUS_LOOPING : 0);
    if (buffer->lost) *status |= DSBSTATUS_BUFFERLOST;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Restore(LPDIRECTSOUNDBUFFER bufferHandle) {
    TraceCall("IDirectSoundBuffer_Restore");
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    if (CallFails(FaultStep::SoundRestore) || gDeviceGone) return DSERR_BUFFERLOST;
    buffer->lost = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Lock(LPDIRECTSOUNDBUFFER bufferHandle, DWORD offset, DWORD bytes, void** first,
                                DWORD* firstBytes, void** second, DWORD* secondBytes, DWORD flags) {
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer || !first || !firstBytes) return DSERR_INVALIDPARAM;
    if (buffer->primary) return DSERR_PRIOLEVELNEEDED;  // writing the primary needs DSSCL_WRITEPRIMARY
    if (CallFails(FaultStep::SoundLock) || buffer->lost) return DSERR_BUFFERLOST;
    const DWORD size = DWORD(buffer->memory.size());
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = PlayPosition(*buffer);
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    const DWORD firstRun = std::min(bytes, size - offset);
    if (bytes > firstRun && (!second || !secondBytes)) return DSERR_INVALIDPARAM;  // wraps, nowhere to say so
    *first = buffer->memory.data() + offset;
    *firstBytes = firstRun;
    if (second) *second = bytes > firstRun ? buffer->memory.data() : nullptr;
    if (secondBytes) *secondBytes = bytes - firstRun;
    ++buffer->locks;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Unlock(LPDIRECTSOUNDBUFFER bufferHandle, void* first, DWORD firstBytes, void* second,
                                  DWORD secondBytes) {
    // Taking the sound lock orders the bytes written since Lock before the
    // sink's next take.
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer || !buffer->locks) return DSERR_INVALIDCALL;
    const uint8_t* begin = buffer->memory.data();
    const uint8_t* end = begin + buffer->memory.size();
    auto inside = [&](void* part, DWORD n) {
        const uint8_t* p = static_cast<const uint8_t*>(part);
        return !part ? n == 0 : (p >= begin && p <= end && n <= size_t(end - p));
    };
    if (!first || !inside(first, firstBytes) || !inside(second, secondBytes)) return DSERR_INVALIDPARAM;
    --buffer->locks;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Play(LPDIRECTSOUNDBUFFER bufferHandle, DWORD reserved, DWORD priority, DWORD flags) {
    TraceCall("IDirectSoundBuffer_Play %u %u %u", reserved, priority, flags);
    {
        Held hold;
        IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
        // A priority is for buffers made with DSBCAPS_LOCDEFER, which are not offered.
        if (!buffer || reserved || priority) return DSERR_INVALIDPARAM;
        // The primary buffer plays only looping; with no memory of its own
        // here, there is nothing more to start.
        if (buffer->primary) return (flags & DSBPLAY_LOOPING) ? DS_OK : DSERR_INVALIDPARAM;
        if (CallFails(FaultStep::Play)) return E_FAIL;
        if (buffer->lost) return DSERR_BUFFERLOST;
        buffer->looping = (flags & DSBPLAY_LOOPING) != 0;
        if (buffer->playing) return DS_OK;
        buffer->playing = true;
        buffer->taken = 0;
        SinkPlayStarted(*buffer);
        for (const DSBPOSITIONNOTIFY& n : buffer->notifications) {
            if (n.dwOffset == buffer->position) SetEvent(n.hEventNotify);
        }
    }
    SinkStarted();
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Stop(LPDIRECTSOUNDBUFFER bufferHandle) {
    TraceCall("IDirectSoundBuffer_Stop");
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    if (!buffer->primary) StopBuffer(*buffer);
    return DS_OK;
}

uint32_t IDirectSoundBuffer_Release(LPDIRECTSOUNDBUFFER bufferHandle) {
    TraceCall("IDirectSoundBuffer_Release");
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return 0;
    const uint32_t left = --buffer->references;
    if (!left) ReleaseBuffer(*buffer);
    return left;
}

HRESULT IDirectSoundNotify_SetNotificationPositions(LPDIRECTSOUNDNOTIFY notifyHandle, DWORD count,
                                                    const DSBPOSITIONNOTIFY* positions) {
    TraceCall("IDirectSoundNotify_SetNotificationPositions %u", count);
    Held hold;
    IDirectSoundNotify* notify = gNotifies.Find(notifyHandle);
    if (!notify) return DSERR_INVALIDPARAM;
    IDirectSoundBuffer& b = *notify->buffer;
    if (b.playing) return DSERR_INVALIDCALL;
    if (count && !positions) return DSERR_INVALIDPARAM;
    if (CallFails(FaultStep::SetNotificationPositions)) return E_FAIL;
    for (DWORD i = 0; i < count; ++i) {
        const DWORD offset = positions[i].dwOffset;
        if (offset != DSBPN_OFFSETSTOP && offset >= b.memory.size()) return DSERR_INVALIDPARAM;
        if (!IsEventHandle(positions[i].hEventNotify)) return DSERR_INVALIDPARAM;
    }
    b.notifications.assign(positions, positions + count);
    return DS_OK;
}

uint32_t IDirectSoundNotify_Release(LPDIRECTSOUNDNOTIFY notifyHandle) {
    TraceCall("IDirectSoundNotify_Release");
    Held hold;
    IDirectSoundNotify* notify = gNotifies.Find(notifyHandle);
    if (!notify) return 0;
    const uint32_t left = --notify->references;
    if (!left) {
        IDirectSoundBuffer* b = notify->buffer;
        b->notify = nullptr;
        gNotifies.Free(notifyHandle);
        if (--b->references == 0) ReleaseBuffer(*b);
    }
    return left;
}

}  // namespace plat
