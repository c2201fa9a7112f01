// DirectSound on Web Audio.
//
// A secondary buffer is memory of its own size. The device takes blocks of
// BlockFrames from every playing buffer at its play position, each time the
// page gets control back, until what it has handed to Web Audio reaches
// LeadMs past the context's clock. Taking a block advances the position by
// it (wrapping when looping) and signals each notification whose offset lies
// in the block just taken: offset 0 in the first block after Play from 0,
// the half's offset when the position reaches it. So a notification means
// "the device has this byte now", and the bytes before it may be written
// again, as on Windows.
//
// Each block becomes an AudioBuffer (from a ring made once) played by a
// buffer source started at the exact end of the block before, so blocks join
// without a gap. The context runs at the rate the page opened it with, the
// stream's 44100 Hz where the browser allows it; an AudioBuffer of another
// rate is resampled by Web Audio.
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/emulation/handles.h"
#include "platform/emulation/results.h"
#include "platform/emulation/wave_format.h"
#include "platform/web/backend.h"

namespace plat {

struct IDirectSoundNotify {
    LPDIRECTSOUNDBUFFER owner;  // the buffer's handle
};

struct IDirectSound {
    DWORD level = 0;  // the co-operative level, 0 before it is set
};

constexpr size_t MaxNotifications = 8;
constexpr size_t MaxBufferBytes = 4 * 44100 * 4;  // four seconds of 16-bit stereo

struct IDirectSoundBuffer {
    bool primary = false;
    DWORD flags = 0;
    WAVEFORMATEX format = {};
    uint8_t* data = nullptr;  // secondary buffers only: their memory slot
    size_t slot = 0;
    DWORD size = 0;
    uint32_t references = 1;  // the buffer and its notification interface
    DWORD position = 0;       // play position in bytes
    bool playing = false;
    bool looping = false;
    DSBPOSITIONNOTIFY notifications[MaxNotifications] = {};
    DWORD notificationCount = 0;
};

}  // namespace plat

namespace webhost {

namespace {

using namespace plat;
using emulation::CLASS_E_NOAGGREGATION;
using emulation::DSERR_ALLOCATED;
using emulation::DSERR_BADFORMAT;
using emulation::DSERR_INVALIDCALL;
using emulation::DSERR_INVALIDPARAM;
using emulation::DSERR_NODRIVER;
using emulation::E_NOINTERFACE;
using emulation::ValidFormat;

constexpr DWORD DSBSTATUS_LOOPING = 0x04;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x01;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x02;
constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFF;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DescriptionSizeFirst = 20;   // without the 3D algorithm
constexpr DWORD DescriptionSizeSecond = 36;  // with it
constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;
constexpr uint32_t BlockFrames = 1024;   // about 23 ms at 44100 Hz: the position's step
constexpr double LeadMs = 100;           // handed to Web Audio ahead of its clock
constexpr double StartAheadMs = 10;      // the first block, or one after a gap, starts this late
constexpr int MaxBlocksPerPump = 16;     // after a long stall: catch up, but not for ever
constexpr size_t MaxSecondaries = 2;
// The device's format until a buffer brings its own.
constexpr WAVEFORMATEX ProbeFormat = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

// The objects are made before the first frame; the buffers' memory is
// sized here, one slot for each secondary buffer there can be.
emulation::HandleTable<IDirectSound> Devices;
emulation::HandleTable<IDirectSoundBuffer> Buffers;  // the primary and the secondaries
emulation::HandleTable<IDirectSoundNotify> Notifies;
uint8_t SecondaryMemory[MaxSecondaries][MaxBufferBytes];
bool SlotTaken[MaxSecondaries] = {};
WAVEFORMATEX DeviceFormat = ProbeFormat;
int32_t Mix[BlockFrames * 2];
float Planes[BlockFrames * 2];  // channel after channel, as Web Audio takes them
double ScheduledEndMs = -1;     // context time the blocks handed over reach; -1: none
double LeadSumMs = 0;           // play position to the block's start, summed
uint32_t LeadCount = 0;

IDirectSoundBuffer* Secondary(LPDIRECTSOUNDBUFFER handle) {
    IDirectSoundBuffer* buffer = Buffers.Find(handle);
    return buffer != nullptr && !buffer->primary ? buffer : nullptr;
}

IDirectSoundBuffer* Owner(LPDIRECTSOUNDNOTIFY handle) {
    const IDirectSoundNotify* notify = Notifies.Find(handle);
    return notify != nullptr ? Secondary(notify->owner) : nullptr;
}

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

bool AnySecondary() {
    bool any = false;
    Buffers.ForEach([&](LPDIRECTSOUNDBUFFER, const IDirectSoundBuffer& buffer) { any |= !buffer.primary; });
    return any;
}

bool AnyPlaying() {
    bool any = false;
    Buffers.ForEach([&](LPDIRECTSOUNDBUFFER, const IDirectSoundBuffer& buffer) { any |= buffer.playing; });
    return any;
}

void SignalStop(IDirectSoundBuffer* buffer) {
    for (DWORD i = 0; i < buffer->notificationCount; ++i) {
        if (buffer->notifications[i].dwOffset == DSBPN_OFFSETSTOP) {
            SetEvent(buffer->notifications[i].hEventNotify);
        }
    }
}

// Adds the samples of bytes of one buffer into the mix from value `at`.
void AddSamples(const uint8_t* source, DWORD bytes, uint16_t bits, size_t at) {
    if (bits == 16) {
        for (DWORD i = 0; i + 1 < bytes; i += 2) {
            int16_t value;
            std::memcpy(&value, source + i, 2);
            Mix[at++] += value;
        }
        return;
    }
    for (DWORD i = 0; i < bytes; ++i) Mix[at++] += (int32_t{source[i]} - 128) * 256;
}

// One playing buffer's share of the block of `bytes`.
void TakeFrom(IDirectSoundBuffer* buffer, DWORD bytes) {
    DWORD at = 0;
    const DWORD bytesPerValue = buffer->format.wBitsPerSample / 8;
    while (at < bytes && buffer->playing) {
        DWORD start = buffer->position;
        DWORD chunk = std::min(bytes - at, buffer->size - start);
        AddSamples(buffer->data + start, chunk, buffer->format.wBitsPerSample, at / bytesPerValue);
        for (DWORD i = 0; i < buffer->notificationCount; ++i) {
            DWORD offset = buffer->notifications[i].dwOffset;
            if (offset >= start && offset < start + chunk) {
                SetEvent(buffer->notifications[i].hEventNotify);
            }
        }
        at += chunk;
        buffer->position = start + chunk;
        if (buffer->position >= buffer->size) {
            buffer->position = 0;
            if (!buffer->looping) {
                buffer->playing = false;  // a one-shot buffer ends at its end
                SignalStop(buffer);
            }
        }
    }
}

// The mix, clipped to 16 bits, as floats channel after channel.
void MakePlanes(uint32_t channels) {
    constexpr float Scale = 1.0f / 32768.0f;
    for (uint32_t frame = 0; frame < BlockFrames; ++frame) {
        for (uint32_t c = 0; c < channels; ++c) {
            int32_t value = std::clamp(Mix[frame * channels + c], -32768, 32767);
            Planes[c * BlockFrames + frame] = static_cast<float>(value) * Scale;
        }
    }
}

}  // namespace

}  // namespace webhost

EM_JS(int, WebAudioReady, (), {
    var context = Module["audioContext"];
    return context && context.state != "closed" ? 1 : 0;
});

EM_JS(double, WebAudioNowMs, (), {
    return Module["audioContext"].currentTime * 1000;
});

EM_JS(void, WebAudioPlayBlock, (const float* planes, int frames, int channels, int rate,
                                 double whenMs), {
    var context = Module["audioContext"];
    var ring = Module["vexmoorBlocks"];
    if (!ring || ring.frames != frames || ring.channels != channels || ring.rate != rate) {
        ring = Module["vexmoorBlocks"] = {frames: frames, channels: channels, rate: rate,
                                           buffers: [], next: 0, sources: new Set()};
        for (var i = 0; i < 16; ++i) ring.buffers.push(context.createBuffer(channels, frames, rate));
    }
    var buffer = ring.buffers[ring.next];
    ring.next = (ring.next + 1) % ring.buffers.length;
    for (var c = 0; c < channels; ++c) {
        var first = (planes >> 2) + c * frames;
        buffer.copyToChannel(HEAPF32.subarray(first, first + frames), c);
    }
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.onended = function() { ring.sources.delete(source); };
    ring.sources.add(source);
    source.start(whenMs / 1000);
});

EM_JS(void, WebAudioStopBlocks, (), {
    var ring = Module["vexmoorBlocks"];
    if (!ring) return;
    ring.sources.forEach(function(source) { source.stop(); });
    ring.sources.clear();
});

EM_JS(double, WebAudioOutputMs, (), {
    var context = Module["audioContext"];
    if (!context) return 0;
    return ((context.baseLatency || 0) + (context.outputLatency || 0)) * 1000;
});

namespace webhost {

void SoundPump() {
    if (Devices.Count() == 0 || !AnyPlaying() || !WebAudioReady()) return;
    const double now = WebAudioNowMs();
    if (ScheduledEndMs < now) ScheduledEndMs = now + StartAheadMs;  // the first block, or a gap
    const uint32_t channels = DeviceFormat.nChannels;
    const uint32_t rate = DeviceFormat.nSamplesPerSec;
    const DWORD blockBytes = BlockFrames * DeviceFormat.nBlockAlign;
    for (int blocks = 0; blocks < MaxBlocksPerPump && ScheduledEndMs < now + LeadMs; ++blocks) {
        std::memset(Mix, 0, sizeof(Mix));
        Buffers.ForEach([&](LPDIRECTSOUNDBUFFER, IDirectSoundBuffer& buffer) {
            if (buffer.playing) TakeFrom(&buffer, blockBytes);
        });
        MakePlanes(channels);
        WebAudioPlayBlock(Planes, BlockFrames, static_cast<int>(channels), static_cast<int>(rate),
                          ScheduledEndMs);
        LeadSumMs += ScheduledEndMs - now;
        ++LeadCount;
        ScheduledEndMs += 1000.0 * BlockFrames / rate;
    }
}

void SoundShutDown() {
    if (WebAudioReady()) WebAudioStopBlocks();
    ScheduledEndMs = -1;
}

double SoundLatencyMs() {
    if (LeadCount == 0) return -1;
    return LeadSumMs / LeadCount + WebAudioOutputMs();
}

}  // namespace webhost

namespace plat {

using namespace webhost;

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, void* outer) {
    if (directSound == nullptr) return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (device != nullptr) return DSERR_NODRIVER;  // the default device only
    if (Devices.Count() != 0) return DSERR_ALLOCATED;
    // No Web Audio (or the page chose none): no device, and the program goes on silent.
    if (!WebAudioReady()) return DSERR_NODRIVER;
    DeviceFormat = ProbeFormat;
    *directSound = Devices.Add(std::make_unique<IDirectSound>());
    return DS_OK;
}

HRESULT IDirectSound_SetCooperativeLevel(LPDIRECTSOUND soundHandle, HWND window, DWORD level) {
    IDirectSound* directSound = Devices.Find(soundHandle);
    if (directSound == nullptr || window == nullptr || level < DSSCL_NORMAL ||
        level > DSSCL_WRITEPRIMARY) {
        return DSERR_INVALIDPARAM;
    }
    directSound->level = level;
    return DS_OK;
}

HRESULT IDirectSound_CreateSoundBuffer(LPDIRECTSOUND soundHandle, const DSBUFFERDESC* description,
                                       LPDIRECTSOUNDBUFFER* buffer, void* outer) {
    IDirectSound* directSound = Devices.Find(soundHandle);
    if (buffer == nullptr) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (directSound == nullptr || description == nullptr ||
        (description->dwSize != DescriptionSizeFirst && description->dwSize != DescriptionSizeSecond)) {
        return DSERR_INVALIDPARAM;
    }
    if (directSound->level == 0) return DSERR_INVALIDCALL;
    if ((description->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
        if (description->dwBufferBytes != 0 || description->lpwfxFormat != nullptr) {
            return DSERR_INVALIDPARAM;
        }
        bool primaryMade = false;
        Buffers.ForEach([&](LPDIRECTSOUNDBUFFER, const IDirectSoundBuffer& made) { primaryMade |= made.primary; });
        if (primaryMade) return DSERR_ALLOCATED;
        auto made = std::make_unique<IDirectSoundBuffer>();
        made->primary = true;
        made->flags = description->dwFlags;
        made->format = DeviceFormat;
        *buffer = Buffers.Add(std::move(made));
        return DS_OK;
    }
    if (!ValidFormat(description->lpwfxFormat)) return DSERR_BADFORMAT;
    const WAVEFORMATEX& format = *description->lpwfxFormat;
    if (description->dwBufferBytes < DSBSIZE_MIN || description->dwBufferBytes > MaxBufferBytes ||
        description->dwBufferBytes % format.nBlockAlign != 0) {
        return DSERR_INVALIDPARAM;
    }
    // The device follows the first buffer's format; a second buffer of
    // another format has no mixer here.
    if (!SameFormat(format, DeviceFormat)) {
        if (AnySecondary()) return DSERR_BADFORMAT;
        DeviceFormat = format;
    }
    for (size_t i = 0; i < MaxSecondaries; ++i) {
        if (SlotTaken[i]) continue;
        SlotTaken[i] = true;
        auto made = std::make_unique<IDirectSoundBuffer>();
        made->flags = description->dwFlags;
        made->format = format;
        made->data = SecondaryMemory[i];
        made->slot = i;
        made->size = description->dwBufferBytes;
        // Zero is silence for 16-bit samples; 8-bit ones centre on 128.
        std::memset(made->data, format.wBitsPerSample == 8 ? 0x80 : 0x00, made->size);
        *buffer = Buffers.Add(std::move(made));
        return DS_OK;
    }
    return DSERR_ALLOCATED;
}

uint32_t IDirectSound_Release(LPDIRECTSOUND soundHandle) {
    IDirectSound* directSound = Devices.Find(soundHandle);
    if (directSound == nullptr) return 0;
    // Buffers not released by now stay with nothing to play them.
    Buffers.ForEach([](LPDIRECTSOUNDBUFFER, IDirectSoundBuffer& buffer) { buffer.playing = false; });
    SoundShutDown();
    Devices.Free(soundHandle);
    return 0;
}

HRESULT IDirectSoundBuffer_SetFormat(LPDIRECTSOUNDBUFFER bufferHandle, const WAVEFORMATEX* format) {
    IDirectSoundBuffer* buffer = Buffers.Find(bufferHandle);
    if (buffer == nullptr) return DSERR_INVALIDPARAM;
    if (!buffer->primary) return DSERR_INVALIDCALL;
    if (!ValidFormat(format)) return DSERR_BADFORMAT;
    buffer->format = *format;
    // With no buffer made yet, the device takes the format now.
    if (!AnySecondary()) DeviceFormat = *format;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_QueryInterface(LPDIRECTSOUNDBUFFER bufferHandle, const GUID& interfaceId,
                                          void** object) {
    IDirectSoundBuffer* buffer = Buffers.Find(bufferHandle);
    if (buffer == nullptr || object == nullptr) return DSERR_INVALIDPARAM;
    *object = nullptr;
    if (std::memcmp(&interfaceId, &IID_IDirectSoundNotify, sizeof(GUID)) != 0 || buffer->primary ||
        (buffer->flags & DSBCAPS_CTRLPOSITIONNOTIFY) == 0) {
        return E_NOINTERFACE;
    }
    ++buffer->references;
    *object = Notifies.Add(std::make_unique<IDirectSoundNotify>(IDirectSoundNotify{bufferHandle}));
    return DS_OK;
}

HRESULT IDirectSoundBuffer_GetStatus(LPDIRECTSOUNDBUFFER bufferHandle, DWORD* status) {
    IDirectSoundBuffer* buffer = Buffers.Find(bufferHandle);
    if (buffer == nullptr || status == nullptr) return DSERR_INVALIDPARAM;
    *status = 0;
    if (buffer->playing) *status |= DSBSTATUS_PLAYING;
    if (buffer->playing && buffer->looping) *status |= DSBSTATUS_LOOPING;
    return DS_OK;  // memory buffers are never lost
}

HRESULT IDirectSoundBuffer_Restore(LPDIRECTSOUNDBUFFER bufferHandle) {
    IDirectSoundBuffer* buffer = Buffers.Find(bufferHandle);
    return buffer != nullptr ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT IDirectSoundBuffer_Lock(LPDIRECTSOUNDBUFFER bufferHandle, DWORD offset, DWORD bytes,
                                void** first, DWORD* firstBytes, void** second,
                                DWORD* secondBytes, DWORD flags) {
    IDirectSoundBuffer* buffer = Secondary(bufferHandle);
    if (buffer == nullptr || first == nullptr || firstBytes == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const DWORD size = buffer->size;
    if ((flags & DSBLOCK_FROMWRITECURSOR) != 0) offset = buffer->position;
    if ((flags & DSBLOCK_ENTIREBUFFER) != 0) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    DWORD head = std::min(bytes, size - offset);
    if (bytes > head && (second == nullptr || secondBytes == nullptr)) {
        return DSERR_INVALIDPARAM;  // the span wraps and there is no second part to take it
    }
    *first = buffer->data + offset;
    *firstBytes = head;
    if (second != nullptr) *second = bytes > head ? buffer->data : nullptr;
    if (secondBytes != nullptr) *secondBytes = bytes - head;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Unlock(LPDIRECTSOUNDBUFFER bufferHandle, void* first, DWORD firstBytes,
                                  void* second, DWORD secondBytes) {
    IDirectSoundBuffer* buffer = Secondary(bufferHandle);
    if (buffer == nullptr) return DSERR_INVALIDPARAM;
    const uint8_t* begin = buffer->data;
    const uint8_t* end = begin + buffer->size;
    auto inside = [&](void* part, DWORD bytes) {
        const uint8_t* p = static_cast<const uint8_t*>(part);
        return part == nullptr ? bytes == 0 : (p >= begin && p <= end && bytes <= size_t(end - p));
    };
    if (!inside(first, firstBytes) || !inside(second, secondBytes)) return DSERR_INVALIDPARAM;
    return DS_OK;  // the memory is the buffer's own: nothing to copy
}

HRESULT IDirectSoundBuffer_Play(LPDIRECTSOUNDBUFFER bufferHandle, DWORD reserved, DWORD, DWORD flags) {
    IDirectSoundBuffer* buffer = Secondary(bufferHandle);
    if (buffer == nullptr || reserved != 0) return DSERR_INVALIDPARAM;
    buffer->looping = (flags & DSBPLAY_LOOPING) != 0;
    buffer->playing = true;
    SoundPump();  // the device takes its first blocks now, as a started stream does
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Stop(LPDIRECTSOUNDBUFFER bufferHandle) {
    IDirectSoundBuffer* buffer = Buffers.Find(bufferHandle);
    if (buffer == nullptr) return DSERR_INVALIDPARAM;
    if (buffer->primary) return DS_OK;
    bool was = buffer->playing;
    buffer->playing = false;  // the position stays
    if (was) SignalStop(buffer);
    if (!AnyPlaying()) SoundShutDown();
    return DS_OK;
}

uint32_t IDirectSoundBuffer_Release(LPDIRECTSOUNDBUFFER bufferHandle) {
    IDirectSoundBuffer* buffer = Buffers.Find(bufferHandle);
    if (buffer == nullptr) return 0;
    if (--buffer->references > 0) return buffer->references;
    if (!buffer->primary) SlotTaken[buffer->slot] = false;
    Buffers.Free(bufferHandle);
    if (!AnyPlaying()) SoundShutDown();
    return 0;
}

HRESULT IDirectSoundNotify_SetNotificationPositions(LPDIRECTSOUNDNOTIFY notify, DWORD count,
                                                    const DSBPOSITIONNOTIFY* positions) {
    IDirectSoundBuffer* buffer = Owner(notify);
    if (buffer == nullptr || (count != 0 && positions == nullptr) || count > MaxNotifications) {
        return DSERR_INVALIDPARAM;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= buffer->size) {
            return DSERR_INVALIDPARAM;
        }
    }
    if (buffer->playing) return DSERR_INVALIDCALL;  // only while stopped
    std::copy(positions, positions + count, buffer->notifications);
    buffer->notificationCount = count;
    return DS_OK;
}

uint32_t IDirectSoundNotify_Release(LPDIRECTSOUNDNOTIFY notify) {
    const IDirectSoundNotify* object = Notifies.Find(notify);
    if (object == nullptr) return 0;
    const LPDIRECTSOUNDBUFFER owner = object->owner;
    Notifies.Free(notify);  // the interface ends; the buffer loses its reference
    return IDirectSoundBuffer_Release(owner);
}

}  // namespace plat
