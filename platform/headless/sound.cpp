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

#include "platform/headless/backend.h"

namespace plat {

struct IDirectSound {
    uint32_t references = 1;
    DWORD level = 0;
    bool released = false;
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
    bool released = false;
    IDirectSoundNotify* notify = nullptr;
};

struct IDirectSoundNotify {
    IDirectSoundBuffer* buffer = nullptr;
    uint32_t references = 1;
    bool released = false;
};

}  // namespace plat

namespace headless {
namespace {

using namespace plat;

constexpr HRESULT DserrInvalidParam = E_INVALIDARG;
constexpr HRESULT DserrInvalidCall = static_cast<HRESULT>(0x88780032);
constexpr HRESULT DserrNoDriver = static_cast<HRESULT>(0x88780078);
constexpr HRESULT DserrPrioLevelNeeded = static_cast<HRESULT>(0x88780046);
constexpr HRESULT DserrBadFormat = static_cast<HRESULT>(0x88780064);
constexpr HRESULT ENoInterface = static_cast<HRESULT>(0x80004002);
constexpr DWORD DsbstatusLooping = 0x04;
constexpr DWORD DsbsizeMin = 4, DsbsizeMax = 0x0FFFFFFF;
constexpr DWORD DsbpnOffsetStop = 0xFFFFFFFF;
constexpr DWORD DsblockFromWriteCursor = 0x1, DsblockEntireBuffer = 0x2;

// Buffer state: the main thread plays, the player thread locks. Never
// destroyed, so a player thread still running at exit finds them.
std::mutex& gSoundLock = *new std::mutex;
auto& gDevices = *new std::vector<std::unique_ptr<IDirectSound>>;
auto& gBuffers = *new std::vector<std::unique_ptr<IDirectSoundBuffer>>;
auto& gNotifies = *new std::vector<std::unique_ptr<IDirectSoundNotify>>;
bool gStreamChosen = false;
auto& gPlayed = *new std::vector<uint8_t>;

template <typename T>
bool Known(const std::vector<std::unique_ptr<T>>& list, const T* object) {
    if (!object) return false;
    for (const auto& item : list) {
        if (item.get() == object) return !object->released;
    }
    return false;
}

bool ValidFormat(const WAVEFORMATEX* f) {
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f->nChannels < 1 || f->nChannels > 2) return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
    if (f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8) return false;
    if (f->nSamplesPerSec < 100 || f->nSamplesPerSec > 200000) return false;
    return f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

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

void ReleaseBuffer(IDirectSoundBuffer& b, std::vector<HANDLE>& events) {
    StopBuffer(b, events);
    b.released = true;
}

}  // namespace

bool NextSoundEvent(uint64_t* micros) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    bool found = false;
    for (const auto& b : gBuffers) {
        if (b->released || !b->playing) continue;
        const uint64_t size = b->memory.size();
        for (const DSBPOSITIONNOTIFY& n : b->notifications) {
            if (n.dwOffset == DsbpnOffsetStop) continue;
            const uint64_t bytes = NextCrossing(*b, b->bytesDone, n.dwOffset);
            if (!b->looping && b->position + bytes > size) continue;
            const uint64_t when = MicrosFor(*b, bytes);
            if (!found || when < *micros) *micros = when;
            found = true;
        }
        if (!b->looping) {  // the end of a one-shot buffer stops it
            const uint64_t when = MicrosFor(*b, size - b->position);
            if (!found || when < *micros) *micros = when;
            found = true;
        }
    }
    return found;
}

void SoundAdvance(uint64_t now) {
    std::vector<HANDLE> events;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        for (auto& b : gBuffers) {
            if (!b->released && b->playing) MoveBuffer(*b, now, events);
        }
    }
    SignalAll(events);
}

void LoseSoundBuffers() {
    std::vector<HANDLE> events;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        for (auto& b : gBuffers) {
            if (b->released || b->primary) continue;
            StopBuffer(*b, events);
            b->lost = true;
        }
    }
    SignalAll(events);
}

void ResetSound() {
    std::lock_guard<std::mutex> hold(gSoundLock);
    for (auto& d : gDevices) d->released = true;
    for (auto& b : gBuffers) b->released = true;
    for (auto& n : gNotifies) n->released = true;
    gStreamChosen = false;
    gPlayed.clear();
}

void SoundCounts(Counts& counts) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    counts.directSound = counts.soundBuffers = counts.notifies = 0;
    for (auto& d : gDevices) counts.directSound += !d->released;
    for (auto& b : gBuffers) counts.soundBuffers += !b->released;
    for (auto& n : gNotifies) counts.notifies += !n->released;
}

const std::vector<uint8_t>& PlayedSound() { return gPlayed; }

}  // namespace headless

namespace plat {

using namespace headless;

// {b0210783-89cd-11d0-af08-00a0c925cd16}
const GUID IID_IDirectSoundNotify = {0xb0210783, 0x89cd, 0x11d0, {0xaf, 0x08, 0x00, 0xa0, 0xc9, 0x25, 0xcd, 0x16}};

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, void* outer) {
    Trace("DirectSoundCreate");
    if (!directSound || outer || device) return DserrInvalidParam;
    *directSound = nullptr;
    if (gConfig.noSoundDevice || Fails(Step::DirectSoundCreate)) return DserrNoDriver;
    std::lock_guard<std::mutex> hold(gSoundLock);
    gDevices.push_back(std::make_unique<IDirectSound>());
    *directSound = gDevices.back().get();
    return DS_OK;
}

HRESULT IDirectSound_SetCooperativeLevel(LPDIRECTSOUND directSound, HWND window, DWORD level) {
    Trace("IDirectSound_SetCooperativeLevel %u", level);
    std::lock_guard<std::mutex> hold(gSoundLock);
    if (!Known(gDevices, directSound)) return DserrInvalidParam;
    if (Fails(Step::DirectSoundSetCooperativeLevel)) return E_FAIL;
    if (!window || level < 1 || level > 4) return DserrInvalidParam;
    directSound->level = level;
    return DS_OK;
}

HRESULT IDirectSound_CreateSoundBuffer(LPDIRECTSOUND directSound, const DSBUFFERDESC* description,
                                       LPDIRECTSOUNDBUFFER* buffer, void* outer) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    if (!Known(gDevices, directSound)) return DserrInvalidParam;
    if (!description || !buffer || outer || (description->dwSize != 20 && description->dwSize != 36)) {
        return DserrInvalidParam;
    }
    *buffer = nullptr;
    if (!directSound->level) return DserrInvalidCall;  // no co-operative level yet
    const bool primary = (description->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
    Trace("IDirectSound_CreateSoundBuffer %s flags 0x%X bytes %u", primary ? "primary" : "secondary",
          description->dwFlags, description->dwBufferBytes);
    auto made = std::make_unique<IDirectSoundBuffer>();
    made->owner = directSound;
    made->primary = primary;
    made->flags = description->dwFlags;
    if (primary) {
        if (description->dwBufferBytes || description->lpwfxFormat) return DserrInvalidParam;
        if (Fails(Step::CreateSoundBufferPrimary)) return E_FAIL;
        made->format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    } else {
        if (!ValidFormat(description->lpwfxFormat)) return DserrBadFormat;
        if (description->dwBufferBytes < DsbsizeMin || description->dwBufferBytes > DsbsizeMax) {
            return DserrInvalidParam;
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
    gBuffers.push_back(std::move(made));
    *buffer = gBuffers.back().get();
    return DS_OK;
}

uint32_t IDirectSound_Release(LPDIRECTSOUND directSound) {
    Trace("IDirectSound_Release");
    std::vector<HANDLE> events;
    uint32_t left = 0;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        if (!Known(gDevices, directSound)) return 0;
        left = --directSound->references;
        if (!left) {
            // The device takes its buffers with it.
            directSound->released = true;
            for (auto& b : gBuffers) {
                if (b->owner == directSound && !b->released) ReleaseBuffer(*b, events);
            }
            for (auto& n : gNotifies) {
                if (n->buffer && n->buffer->owner == directSound) n->released = true;
            }
        }
    }
    SignalAll(events);
    return left;
}

HRESULT IDirectSoundBuffer_SetFormat(LPDIRECTSOUNDBUFFER buffer, const WAVEFORMATEX* format) {
    Trace("IDirectSoundBuffer_SetFormat");
    std::lock_guard<std::mutex> hold(gSoundLock);
    if (!Known(gBuffers, buffer)) return DserrInvalidParam;
    if (!buffer->primary) return DserrInvalidCall;
    if (buffer->owner->level < DSSCL_PRIORITY) return DserrPrioLevelNeeded;
    if (Fails(Step::SetFormat)) return E_FAIL;
    if (!ValidFormat(format)) return DserrBadFormat;
    buffer->format = *format;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_QueryInterface(LPDIRECTSOUNDBUFFER buffer, const GUID& interfaceId,
                                          void** object) {
    Trace("IDirectSoundBuffer_QueryInterface");
    std::lock_guard<std::mutex> hold(gSoundLock);
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    if (!Known(gBuffers, buffer)) return DserrInvalidParam;
    if (std::memcmp(&interfaceId, &IID_IDirectSoundNotify, sizeof(GUID)) != 0) return ENoInterface;
    if (!(buffer->flags & DSBCAPS_CTRLPOSITIONNOTIFY) || buffer->primary) return ENoInterface;
    if (Fails(Step::QueryInterfaceNotify)) return ENoInterface;
    if (buffer->notify && !buffer->notify->released) {
        ++buffer->notify->references;
    } else {
        gNotifies.push_back(std::make_unique<IDirectSoundNotify>());
        buffer->notify = gNotifies.back().get();
        buffer->notify->buffer = buffer;
    }
    ++buffer->references;  // the interface keeps its buffer
    *object = buffer->notify;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_GetStatus(LPDIRECTSOUNDBUFFER buffer, DWORD* status) {
    std::vector<HANDLE> events;
    HRESULT result = DS_OK;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        if (!Known(gBuffers, buffer) || !status) return DserrInvalidParam;
        *status = 0;
        if (buffer->playing) *status |= DSBSTATUS_PLAYING | (buffer->looping ? DsbstatusLooping : 0);
        if (buffer->lost) *status |= DSBSTATUS_BUFFERLOST;
    }
    SignalAll(events);
    return result;
}

HRESULT IDirectSoundBuffer_Restore(LPDIRECTSOUNDBUFFER buffer) {
    Trace("IDirectSoundBuffer_Restore");
    std::lock_guard<std::mutex> hold(gSoundLock);
    if (!Known(gBuffers, buffer)) return DserrInvalidParam;
    if (Fails(Step::SoundRestore)) return DSERR_BUFFERLOST;
    buffer->lost = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Lock(LPDIRECTSOUNDBUFFER buffer, DWORD offset, DWORD bytes, void** first,
                                DWORD* firstBytes, void** second, DWORD* secondBytes, DWORD flags) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    if (!Known(gBuffers, buffer) || !first || !firstBytes) return DserrInvalidParam;
    if (buffer->primary) return DserrPrioLevelNeeded;  // writing the primary needs DSSCL_WRITEPRIMARY
    if (Fails(Step::SoundLock) || buffer->lost) return DSERR_BUFFERLOST;
    const DWORD size = DWORD(buffer->memory.size());
    if (flags & DsblockFromWriteCursor) return DserrInvalidParam;  // no write cursor offered
    if (flags & DsblockEntireBuffer) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DserrInvalidParam;
    const DWORD firstRun = std::min(bytes, size - offset);
    *first = buffer->memory.data() + offset;
    *firstBytes = firstRun;
    if (bytes > firstRun) {
        if (!second || !secondBytes) return DserrInvalidParam;
        *second = buffer->memory.data();
        *secondBytes = bytes - firstRun;
    } else {
        if (second) *second = nullptr;
        if (secondBytes) *secondBytes = 0;
    }
    ++buffer->locks;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Unlock(LPDIRECTSOUNDBUFFER buffer, void* first, DWORD firstBytes, void* second,
                                  DWORD secondBytes) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    if (!Known(gBuffers, buffer) || !buffer->locks) return DserrInvalidCall;
    uint8_t* begin = buffer->memory.data();
    uint8_t* end = begin + buffer->memory.size();
    auto inside = [&](void* p, DWORD n) {
        return !p ? n == 0 : (static_cast<uint8_t*>(p) >= begin && static_cast<uint8_t*>(p) + n <= end);
    };
    if (!first || !inside(first, firstBytes) || !inside(second, secondBytes)) return DserrInvalidParam;
    --buffer->locks;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Play(LPDIRECTSOUNDBUFFER buffer, DWORD reserved, DWORD priority, DWORD flags) {
    Trace("IDirectSoundBuffer_Play %u %u %u", reserved, priority, flags);
    std::vector<HANDLE> events;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        if (!Known(gBuffers, buffer) || reserved || priority) return DserrInvalidParam;
        if (buffer->primary) return DserrInvalidCall;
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

HRESULT IDirectSoundBuffer_Stop(LPDIRECTSOUNDBUFFER buffer) {
    Trace("IDirectSoundBuffer_Stop");
    std::vector<HANDLE> events;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        if (!Known(gBuffers, buffer)) return DserrInvalidParam;
        StopBuffer(*buffer, events);
    }
    SignalAll(events);
    return DS_OK;
}

uint32_t IDirectSoundBuffer_Release(LPDIRECTSOUNDBUFFER buffer) {
    Trace("IDirectSoundBuffer_Release");
    std::vector<HANDLE> events;
    uint32_t left = 0;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        if (!Known(gBuffers, buffer)) return 0;
        left = --buffer->references;
        if (!left) ReleaseBuffer(*buffer, events);
    }
    SignalAll(events);
    return left;
}

HRESULT IDirectSoundNotify_SetNotificationPositions(LPDIRECTSOUNDNOTIFY notify, DWORD count,
                                                    const DSBPOSITIONNOTIFY* positions) {
    Trace("IDirectSoundNotify_SetNotificationPositions %u", count);
    std::lock_guard<std::mutex> hold(gSoundLock);
    if (!Known(gNotifies, notify) || notify->buffer->released) return DserrInvalidParam;
    IDirectSoundBuffer& b = *notify->buffer;
    if (b.playing) return DserrInvalidCall;
    if (count && !positions) return DserrInvalidParam;
    if (Fails(Step::SetNotificationPositions)) return E_FAIL;
    for (DWORD i = 0; i < count; ++i) {
        const DWORD offset = positions[i].dwOffset;
        if (offset != DsbpnOffsetStop && offset >= b.memory.size()) return DserrInvalidParam;
        if (!IsLiveEvent(positions[i].hEventNotify)) return DserrInvalidParam;
    }
    b.notifications.assign(positions, positions + count);
    return DS_OK;
}

uint32_t IDirectSoundNotify_Release(LPDIRECTSOUNDNOTIFY notify) {
    Trace("IDirectSoundNotify_Release");
    std::vector<HANDLE> events;
    uint32_t left = 0;
    {
        std::lock_guard<std::mutex> hold(gSoundLock);
        if (!Known(gNotifies, notify)) return 0;
        left = --notify->references;
        if (!left) {
            notify->released = true;
            IDirectSoundBuffer* b = notify->buffer;
            if (!b->released && --b->references == 0) ReleaseBuffer(*b, events);
        }
    }
    SignalAll(events);
    return left;
}

}  // namespace plat
