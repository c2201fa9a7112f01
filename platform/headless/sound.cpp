// The virtual sound device.
//
// Buffers are memory. A secondary buffer that plays moves its play position
// with the virtual clock at its format's nAvgBytesPerSec, in whole blocks:
// after t us of playing, floor(t * rate / 1000000) bytes, rounded down to
// nBlockAlign, have been played. Play starts at the buffer's current
// position (0 after creation); Stop keeps the position. A notification
// event is signalled each time the play position reaches or passes its
// offset: an offset equal to the start position as Play starts, the others
// when the clock carries the position over them. Without DSBPLAY_LOOPING
// the buffer stops at its end, back at position 0.
//
// The first secondary buffer made is the stream that --wav captures: the
// bytes the play position passes over, as they are at the moment it passes.
//
// The primary buffer only takes a format; it does not play.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/emulation/handles.h"
#include "platform/emulation/results.h"
#include "platform/emulation/wave_format.h"
#include "platform/headless/backend.h"

namespace plat {

struct IDirectSound {
    uint32_t references = 1;
    DWORD level = 0;
};

struct IDirectSoundBuffer {
    IDirectSound* owner = nullptr;
    uint32_t references = 1;
    bool primary = false;
    bool captured = false;
    DWORD flags = 0;
    WAVEFORMATEX format{};
    std::vector<uint8_t> memory;
    std::vector<DSBPOSITIONNOTIFY> notifications;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    uint32_t locks = 0;
    DWORD position = 0;          // while stopped; while playing, the start position
    uint64_t playStart = 0;      // virtual us at Play
    uint64_t bytesDone = 0;      // bytes played since Play that were captured and notified
    IDirectSoundNotify* notify = nullptr;
};

struct IDirectSoundNotify {
    IDirectSoundBuffer* buffer = nullptr;
    uint32_t references = 1;
};

}  // namespace plat

namespace headless {
namespace {

using namespace plat;

using emulation::DSERR_BADFORMAT;
using emulation::DSERR_INVALIDCALL;
using emulation::DSERR_INVALIDPARAM;
using emulation::DSERR_NODRIVER;
using emulation::DSERR_PRIOLEVELNEEDED;
using emulation::E_NOINTERFACE;
using emulation::ValidFormat;
constexpr DWORD DsbstatusLooping = 0x04;
constexpr DWORD DsbsizeMin = 4, DsbsizeMax = 0x0FFFFFFF;
constexpr DWORD DsbpnOffsetStop = 0xFFFFFFFF;
constexpr DWORD DsblockFromWriteCursor = 0x1, DsblockEntireBuffer = 0x2;

// Buffer state: the main thread plays, the player thread locks. The tables
// are never destroyed, so a player thread still running at exit finds them;
// released objects are freed.
std::mutex& gSoundLock = *new std::mutex;
auto& gDevices = *new emulation::HandleTable<IDirectSound>;
auto& gBuffers = *new emulation::HandleTable<IDirectSoundBuffer>;
auto& gNotifies = *new emulation::HandleTable<IDirectSoundNotify>;
bool gStreamChosen = false;
auto& gPlayed = *new std::vector<uint8_t>;

uint64_t PlayedBy(const IDirectSoundBuffer& b, uint64_t now) {
    const uint64_t elapsed = now > b.playStart ? now - b.playStart : 0;
    const uint64_t bytes = elapsed * b.format.nAvgBytesPerSec / 1000000ull;
    return bytes - bytes % b.format.nBlockAlign;
}

// Bytes after Play at which the position first gets past played bytes `done`
// onto offset `offset` (absolute position start + bytes).
uint64_t NextCrossing(const IDirectSoundBuffer& b, uint64_t done, DWORD offset) {
    const uint64_t size = b.memory.size();
    const uint64_t start = b.position;
    const uint64_t now = start + done;
    uint64_t target = (now / size) * size + offset;
    if (target <= now) target += size;
    return target - start;
}

uint64_t MicrosFor(const IDirectSoundBuffer& b, uint64_t bytes) {
    const uint64_t align = b.format.nBlockAlign;
    const uint64_t whole = (bytes + align - 1) / align * align;
    const uint64_t rate = b.format.nAvgBytesPerSec;
    return b.playStart + (whole * 1000000ull + rate - 1) / rate;
}

void SignalAll(std::vector<HANDLE>& events) {
    for (HANDLE event : events) SetEvent(event);
    events.clear();
}

// Moves one playing buffer's position to `now`: captures the bytes passed and
// collects the events of the offsets passed, in order.
void MoveBuffer(IDirectSoundBuffer& b, uint64_t now, std::vector<HANDLE>& events) {
    const uint64_t size = b.memory.size();
    uint64_t target = PlayedBy(b, now);
    bool ends = false;
    if (!b.looping && b.position + target >= size) {
        target = size - b.position;
        ends = true;
    }
    while (b.bytesDone < target) {
        // Up to the next notification offset, or all the way.
        uint64_t stepEnd = target;
        const DSBPOSITIONNOTIFY* hit = nullptr;
        for (const DSBPOSITIONNOTIFY& n : b.notifications) {
            if (n.dwOffset == DsbpnOffsetStop) continue;
            const uint64_t crossing = NextCrossing(b, b.bytesDone, n.dwOffset);
            if (crossing <= stepEnd && (!hit || crossing < stepEnd)) {
                stepEnd = crossing;
                hit = &n;
            }
        }
        if (b.captured) {
            for (uint64_t i = b.bytesDone; i < stepEnd;) {
                const uint64_t at = (b.position + i) % size;
                const uint64_t run = std::min<uint64_t>(stepEnd - i, size - at);
                CaptureSoundBytes(b.memory.data() + at, size_t(run));
                if (gConfig.keepPlayedSound)
                    gPlayed.insert(gPlayed.end(), b.memory.data() + at, b.memory.data() + at + run);
                i += run;
            }
        }
        b.bytesDone = stepEnd;
        if (hit) {
            for (const DSBPOSITIONNOTIFY& n : b.notifications) {
                if (n.dwOffset != DsbpnOffsetStop && (b.position + stepEnd) % size == n.dwOffset) {
                    events.push_back(n.hEventNotify);
                }
            }
        }
    }
    if (ends) {
        b.playing = false;
        b.position = 0;
        for (const DSBPOSITIONNOTIFY& n : b.notifications) {
            if (n.dwOffset == DsbpnOffsetStop) events.push_back(n.hEventNotify);
        }
    }
}

void StopBuffer(IDirectSoundBuffer& b, std::vector<HANDLE>& events) {
    if (!b.playing) return;
    MoveBuffer(b, NowMicros(), events);
    if (!b.playing) return;
    b.position = DWORD((b.position + b.bytesDone) % b.memory.size());
    b.playing = false;
    for (const DSBPOSITIONNOTIFY& n : b.notifications) {
        if (n.dwOffset == DsbpnOffsetStop) events.push_back(n.hEventNotify);
    }
}

// Stops the buffer and frees it with its notification interface.
void ReleaseBuffer(IDirectSoundBuffer& b, std::vector<HANDLE>& events) {
    StopBuffer(b, events);
    if (b.notify) gNotifies.Free(gNotifies.HandleOf(b.notify));
    gBuffers.Free(gBuffers.HandleOf(&b));
}

}  // namespace

bool NextSoundEvent(uint64_t* micros) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    bool found = false;
    gBuffers.ForEach([&](IDirectSoundBuffer*, const IDirectSoundBuffer& b) {
        if (!b.playing) return;
        const uint64_t size = b.memory.size();
        for (const DSBPOSITIONNOTIFY& n : b.notifications) {
            if (n.dwOffset == DsbpnOffsetStop) continue;
            const uint64_t bytes = NextCrossing(b, b.bytesDone, n.dwOffset);
            if (!b.looping && b.position + bytes > size) continue;
            const uint64_t when = MicrosFor(b, bytes);
            if (!found || when < *micros) *micros = when;
            found = true;
        }
        if (!b.looping) {  // the end of a one-shot buffer stops it
            const uint64_t when = MicrosFor(b, size - b.position);
            if (!found || when < *micros) *micros = when;
            found = true;
        }
    });
    return found;
}

void SoundAdvance(uint64_t now) {
    std::vector<HANDLE> events;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        gBuffers.ForEach([&](IDirectSoundBuffer*, IDirectSoundBuffer& b) {
            if (b.playing) MoveBuffer(b, now, events);
        });
    }
    SignalAll(events);
}

void LoseSoundBuffers() {
    std::vector<HANDLE> events;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        gBuffers.ForEach([&](IDirectSoundBuffer*, IDirectSoundBuffer& b) {
            if (b.primary) return;
            StopBuffer(b, events);
            b.lost = true;
        });
    }
    SignalAll(events);
}

void ResetSound() {
    std::lock_guard<std::mutex> hold(gSoundLock);
    gNotifies.Clear();
    gBuffers.Clear();
    gDevices.Clear();
    gStreamChosen = false;
    gPlayed.clear();
}

void SoundCounts(Counts& counts) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    counts.directSound = gDevices.Count();
    counts.soundBuffers = gBuffers.Count();
    counts.notifies = gNotifies.Count();
}

const std::vector<uint8_t>& PlayedSound() { return gPlayed; }

}  // namespace headless

namespace plat {

using namespace headless;

// {b0210783-89cd-11d0-af08-00a0c925cd16}
const GUID IID_IDirectSoundNotify = {0xb0210783, 0x89cd, 0x11d0, {0xaf, 0x08, 0x00, 0xa0, 0xc9, 0x25, 0xcd, 0x16}};

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, void* outer) {
    Trace("DirectSoundCreate");
    if (!directSound || outer || device) return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (gConfig.noSoundDevice || Fails(Step::DirectSoundCreate)) return DSERR_NODRIVER;
    std::lock_guard<std::mutex> hold(gSoundLock);
    *directSound = gDevices.Add(std::make_unique<IDirectSound>());
    return DS_OK;
}

HRESULT IDirectSound_SetCooperativeLevel(LPDIRECTSOUND deviceHandle, HWND window, DWORD level) {
    Trace("IDirectSound_SetCooperativeLevel %u", level);
    std::lock_guard<std::mutex> hold(gSoundLock);
    IDirectSound* directSound = gDevices.Find(deviceHandle);
    if (!directSound) return DSERR_INVALIDPARAM;
    if (Fails(Step::DirectSoundSetCooperativeLevel)) return E_FAIL;
    if (!window || level < 1 || level > 4) return DSERR_INVALIDPARAM;
    directSound->level = level;
    return DS_OK;
}

HRESULT IDirectSound_CreateSoundBuffer(LPDIRECTSOUND deviceHandle, const DSBUFFERDESC* description,
                                       LPDIRECTSOUNDBUFFER* buffer, void* outer) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    IDirectSound* directSound = gDevices.Find(deviceHandle);
    if (!directSound) return DSERR_INVALIDPARAM;
    if (!description || !buffer || outer || (description->dwSize != 20 && description->dwSize != 36)) {
        return DSERR_INVALIDPARAM;
    }
    *buffer = nullptr;
    if (!directSound->level) return DSERR_INVALIDCALL;  // no co-operative level yet
    const bool primary = (description->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
    Trace("IDirectSound_CreateSoundBuffer %s flags 0x%X bytes %u", primary ? "primary" : "secondary",
          description->dwFlags, description->dwBufferBytes);
    auto made = std::make_unique<IDirectSoundBuffer>();
    made->owner = directSound;
    made->primary = primary;
    made->flags = description->dwFlags;
    if (primary) {
        if (description->dwBufferBytes || description->lpwfxFormat) return DSERR_INVALIDPARAM;
        if (Fails(Step::CreateSoundBufferPrimary)) return E_FAIL;
        made->format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    } else {
        if (!ValidFormat(description->lpwfxFormat)) return DSERR_BADFORMAT;
        if (description->dwBufferBytes < DsbsizeMin || description->dwBufferBytes > DsbsizeMax) {
            return DSERR_INVALIDPARAM;
        }
        if (Fails(Step::CreateSoundBufferStream)) return E_FAIL;
        made->format = *description->lpwfxFormat;
        made->memory.assign(description->dwBufferBytes, 0);
        if (!gStreamChosen) {
            gStreamChosen = true;
            made->captured = true;
            CaptureSoundFormat(made->format);
        }
    }
    *buffer = gBuffers.Add(std::move(made));
    return DS_OK;
}

uint32_t IDirectSound_Release(LPDIRECTSOUND deviceHandle) {
    Trace("IDirectSound_Release");
    std::vector<HANDLE> events;
    uint32_t left = 0;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        IDirectSound* directSound = gDevices.Find(deviceHandle);
        if (!directSound) return 0;
        left = --directSound->references;
        if (!left) {
            // The device takes its buffers with it.
            gBuffers.ForEach([&](IDirectSoundBuffer*, IDirectSoundBuffer& b) {
                if (b.owner == directSound) StopBuffer(b, events);
            });
            gNotifies.FreeIf([&](const IDirectSoundNotify& n) { return n.buffer->owner == directSound; });
            gBuffers.FreeIf([&](const IDirectSoundBuffer& b) { return b.owner == directSound; });
            gDevices.Free(deviceHandle);
        }
    }
    SignalAll(events);
    return left;
}

HRESULT IDirectSoundBuffer_SetFormat(LPDIRECTSOUNDBUFFER bufferHandle, const WAVEFORMATEX* format) {
    Trace("IDirectSoundBuffer_SetFormat");
    std::lock_guard<std::mutex> hold(gSoundLock);
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    if (!buffer->primary) return DSERR_INVALIDCALL;
    if (buffer->owner->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    if (Fails(Step::SetFormat)) return E_FAIL;
    if (!ValidFormat(format)) return DSERR_BADFORMAT;
    buffer->format = *format;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_QueryInterface(LPDIRECTSOUNDBUFFER bufferHandle, const GUID& interfaceId,
                                          void** object) {
    Trace("IDirectSoundBuffer_QueryInterface");
    std::lock_guard<std::mutex> hold(gSoundLock);
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    if (std::memcmp(&interfaceId, &IID_IDirectSoundNotify, sizeof(GUID)) != 0) return E_NOINTERFACE;
    if (!(buffer->flags & DSBCAPS_CTRLPOSITIONNOTIFY) || buffer->primary) return E_NOINTERFACE;
    if (Fails(Step::QueryInterfaceNotify)) return E_NOINTERFACE;
    IDirectSoundNotify* made = buffer->notify;
    if (made) {
        ++made->references;
        *object = gNotifies.HandleOf(made);
    } else {
        auto fresh = std::make_unique<IDirectSoundNotify>();
        fresh->buffer = buffer;
        buffer->notify = fresh.get();
        *object = gNotifies.Add(std::move(fresh));
    }
    ++buffer->references;  // the interface keeps its buffer
    return DS_OK;
}

HRESULT IDirectSoundBuffer_GetStatus(LPDIRECTSOUNDBUFFER bufferHandle, DWORD* status) {
    std::vector<HANDLE> events;
    HRESULT result = DS_OK;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
        if (!buffer || !status) return DSERR_INVALIDPARAM;
        *status = 0;
        if (buffer->playing) *status |= DSBSTATUS_PLAYING | (buffer->looping ? DsbstatusLooping : 0);
        if (buffer->lost) *status |= DSBSTATUS_BUFFERLOST;
    }
    SignalAll(events);
    return result;
}

HRESULT IDirectSoundBuffer_Restore(LPDIRECTSOUNDBUFFER bufferHandle) {
    Trace("IDirectSoundBuffer_Restore");
    std::lock_guard<std::mutex> hold(gSoundLock);
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    if (Fails(Step::SoundRestore)) return DSERR_BUFFERLOST;
    buffer->lost = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Lock(LPDIRECTSOUNDBUFFER bufferHandle, DWORD offset, DWORD bytes, void** first,
                                DWORD* firstBytes, void** second, DWORD* secondBytes, DWORD flags) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer || !first || !firstBytes) return DSERR_INVALIDPARAM;
    if (buffer->primary) return DSERR_PRIOLEVELNEEDED;  // writing the primary needs DSSCL_WRITEPRIMARY
    if (Fails(Step::SoundLock) || buffer->lost) return DSERR_BUFFERLOST;
    const DWORD size = DWORD(buffer->memory.size());
    if (flags & DsblockFromWriteCursor) return DSERR_INVALIDPARAM;  // no write cursor offered
    if (flags & DsblockEntireBuffer) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    const DWORD firstRun = std::min(bytes, size - offset);
    *first = buffer->memory.data() + offset;
    *firstBytes = firstRun;
    if (bytes > firstRun) {
        if (!second || !secondBytes) return DSERR_INVALIDPARAM;
        *second = buffer->memory.data();
        *secondBytes = bytes - firstRun;
    } else {
        if (second) *second = nullptr;
        if (secondBytes) *secondBytes = 0;
    }
    ++buffer->locks;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Unlock(LPDIRECTSOUNDBUFFER bufferHandle, void* first, DWORD firstBytes, void* second,
                                  DWORD secondBytes) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer || !buffer->locks) return DSERR_INVALIDCALL;
    uint8_t* begin = buffer->memory.data();
    uint8_t* end = begin + buffer->memory.size();
    auto inside = [&](void* p, DWORD n) {
        return !p ? n == 0 : (static_cast<uint8_t*>(p) >= begin && static_cast<uint8_t*>(p) + n <= end);
    };
    if (!first || !inside(first, firstBytes) || !inside(second, secondBytes)) return DSERR_INVALIDPARAM;
    --buffer->locks;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Play(LPDIRECTSOUNDBUFFER bufferHandle, DWORD reserved, DWORD priority, DWORD flags) {
    Trace("IDirectSoundBuffer_Play %u %u %u", reserved, priority, flags);
    std::vector<HANDLE> events;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
        if (!buffer || reserved || priority) return DSERR_INVALIDPARAM;
        if (buffer->primary) return DSERR_INVALIDCALL;
        if (Fails(Step::Play)) return E_FAIL;
        if (buffer->lost) return DSERR_BUFFERLOST;
        if (buffer->playing) {
            buffer->looping = (flags & DSBPLAY_LOOPING) != 0;
            return DS_OK;
        }
        buffer->playing = true;
        buffer->looping = (flags & DSBPLAY_LOOPING) != 0;
        buffer->playStart = NowMicros();
        buffer->bytesDone = 0;
        for (const DSBPOSITIONNOTIFY& n : buffer->notifications) {
            if (n.dwOffset == buffer->position) events.push_back(n.hEventNotify);
        }
    }
    SignalAll(events);
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Stop(LPDIRECTSOUNDBUFFER bufferHandle) {
    Trace("IDirectSoundBuffer_Stop");
    std::vector<HANDLE> events;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
        if (!buffer) return DSERR_INVALIDPARAM;
        StopBuffer(*buffer, events);
    }
    SignalAll(events);
    return DS_OK;
}

uint32_t IDirectSoundBuffer_Release(LPDIRECTSOUNDBUFFER bufferHandle) {
    Trace("IDirectSoundBuffer_Release");
    std::vector<HANDLE> events;
    uint32_t left = 0;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
        if (!buffer) return 0;
        left = --buffer->references;
        if (!left) ReleaseBuffer(*buffer, events);
    }
    SignalAll(events);
    return left;
}

HRESULT IDirectSoundNotify_SetNotificationPositions(LPDIRECTSOUNDNOTIFY notifyHandle, DWORD count,
                                                    const DSBPOSITIONNOTIFY* positions) {
    Trace("IDirectSoundNotify_SetNotificationPositions %u", count);
    std::lock_guard<std::mutex> hold(gSoundLock);
    IDirectSoundNotify* notify = gNotifies.Find(notifyHandle);
    if (!notify) return DSERR_INVALIDPARAM;
    IDirectSoundBuffer& b = *notify->buffer;
    if (b.playing) return DSERR_INVALIDCALL;
    if (count && !positions) return DSERR_INVALIDPARAM;
    if (Fails(Step::SetNotificationPositions)) return E_FAIL;
    for (DWORD i = 0; i < count; ++i) {
        const DWORD offset = positions[i].dwOffset;
        if (offset != DsbpnOffsetStop && offset >= b.memory.size()) return DSERR_INVALIDPARAM;
        if (!IsLiveEvent(positions[i].hEventNotify)) return DSERR_INVALIDPARAM;
    }
    b.notifications.assign(positions, positions + count);
    return DS_OK;
}

uint32_t IDirectSoundNotify_Release(LPDIRECTSOUNDNOTIFY notifyHandle) {
    Trace("IDirectSoundNotify_Release");
    std::vector<HANDLE> events;
    uint32_t left = 0;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        IDirectSoundNotify* notify = gNotifies.Find(notifyHandle);
        if (!notify) return 0;
        left = --notify->references;
        if (!left) {
            IDirectSoundBuffer* b = notify->buffer;
            b->notify = nullptr;
            gNotifies.Free(notifyHandle);
            if (--b->references == 0) ReleaseBuffer(*b, events);
        }
    }
    SignalAll(events);
    return left;
}

}  // namespace plat
