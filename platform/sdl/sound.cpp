// DirectSound on SDL's audio device.
//
// A secondary buffer is memory of its own size. SDL's audio callback takes
// the device's next block from every playing buffer at its play position,
// advances the position by what it took (wrapping when looping) and signals
// each notification whose offset lies in the block just taken: offset 0 in
// the first block after Play from 0, the half's offset when the position
// reaches it. So a position notification means "the device has this byte
// now"; the bytes before it are done with and may be written again.
//
// The device runs at the format of the secondary buffers (the first one
// made decides; SDL converts to what the hardware takes). The primary
// buffer's format is checked and kept, as the hardware's format is not ours
// to choose here.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/emulation/results.h"
#include "platform/emulation/wave_format.h"
#include "platform/platform.h"
#include "platform/sdl/backend.h"

struct plat::IDirectSoundNotify {
    IDirectSoundBuffer* owner;
};

struct plat::IDirectSound {
    DWORD level = 0;  // the co-operative level, 0 before it is set
};

struct plat::IDirectSoundBuffer {
    bool primary = false;
    DWORD flags = 0;
    WAVEFORMATEX format = {};
    std::vector<uint8_t> data;  // secondary buffers only
    uint32_t references = 1;    // the buffer and its notification interface
    // Shared with the audio callback: changed under the device lock.
    DWORD position = 0;  // play position in bytes
    bool playing = false;
    bool looping = false;
    std::vector<DSBPOSITIONNOTIFY> notifications;
    IDirectSoundNotify notify{this};
};

namespace sdlhost {

namespace {

using emulation::DSERR_ALLOCATED;
using emulation::DSERR_BADFORMAT;
using emulation::DSERR_INVALIDCALL;
using emulation::DSERR_INVALIDPARAM;
using emulation::DSERR_NOAGGREGATION;
using emulation::DSERR_NODRIVER;
using emulation::E_NOINTERFACE;
using emulation::ValidFormat;
constexpr plat::DWORD DSBSTATUS_LOOPING = 0x04;
constexpr plat::DWORD DSBLOCK_FROMWRITECURSOR = 0x01;
constexpr plat::DWORD DSBLOCK_ENTIREBUFFER = 0x02;
constexpr plat::DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFF;
constexpr plat::DWORD DSBSIZE_MIN = 4;
constexpr plat::DWORD DSBSIZE_MAX = 0x0FFFFFFF;
constexpr plat::DWORD DescriptionSizeFirst = 20;   // without the 3D algorithm
constexpr plat::DWORD DescriptionSizeSecond = 36;  // with it
constexpr plat::DWORD DSSCL_NORMAL = 1;
constexpr plat::DWORD DSSCL_WRITEPRIMARY = 4;
constexpr Uint16 DeviceBlockFrames = 512;  // about 12 ms at 44100 Hz: the position's step
// The format the device is first opened with, until a buffer brings its own.
constexpr plat::WAVEFORMATEX ProbeFormat = {plat::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

plat::IDirectSound* TheSound = nullptr;
SDL_AudioDeviceID Device = 0;
plat::WAVEFORMATEX DeviceFormat = {};
Uint8 DeviceSilence = 0;
std::vector<plat::IDirectSoundBuffer*>* Secondaries = new std::vector<plat::IDirectSoundBuffer*>();

bool SameFormat(const plat::WAVEFORMATEX& a, const plat::WAVEFORMATEX& b) {
    return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

class DeviceLock {
  public:
    DeviceLock() {
        if (Device != 0) SDL_LockAudioDevice(Device);
    }
    ~DeviceLock() {
        if (Device != 0) SDL_UnlockAudioDevice(Device);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
};

// Adds bytes of one buffer into the block, clipping; onto silence the sum
// is the buffer's own bytes.
void MixInto(uint8_t* block, const uint8_t* source, size_t bytes, uint16_t bits) {
    if (bits == 16) {
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            int16_t a, b;
            std::memcpy(&a, block + i, 2);
            std::memcpy(&b, source + i, 2);
            int32_t sum = int32_t{a} + int32_t{b};
            int16_t out = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
            std::memcpy(block + i, &out, 2);
        }
        return;
    }
    for (size_t i = 0; i < bytes; ++i) {
        int32_t sum = int32_t{block[i]} + int32_t{source[i]} - 128;
        block[i] = static_cast<uint8_t>(std::clamp(sum, 0, 255));
    }
}

void SignalStop(plat::IDirectSoundBuffer* buffer) {
    for (const plat::DSBPOSITIONNOTIFY& note : buffer->notifications) {
        if (note.dwOffset == DSBPN_OFFSETSTOP) plat::SetEvent(note.hEventNotify);
    }
}

// One playing buffer's share of the device's block.
void TakeFrom(plat::IDirectSoundBuffer* buffer, uint8_t* block, size_t bytes) {
    const plat::DWORD size = static_cast<plat::DWORD>(buffer->data.size());
    size_t at = 0;
    while (at < bytes && buffer->playing) {
        plat::DWORD start = buffer->position;
        plat::DWORD chunk =
            static_cast<plat::DWORD>(std::min<size_t>(bytes - at, size_t{size - start}));
        MixInto(block + at, buffer->data.data() + start, chunk, buffer->format.wBitsPerSample);
        for (const plat::DSBPOSITIONNOTIFY& note : buffer->notifications) {
            if (note.dwOffset >= start && note.dwOffset < start + chunk) {
                plat::SetEvent(note.hEventNotify);
            }
        }
        at += chunk;
        buffer->position = start + chunk;
        if (buffer->position >= size) {
            buffer->position = 0;
            if (!buffer->looping) {
                buffer->playing = false;  // a one-shot buffer ends at its end
                SignalStop(buffer);
            }
        }
    }
}

void SDLCALL DeviceCallback(void*, Uint8* stream, int length) {
    std::memset(stream, DeviceSilence, static_cast<size_t>(length));
    for (plat::IDirectSoundBuffer* buffer : *Secondaries) {
        if (buffer->playing) TakeFrom(buffer, stream, static_cast<size_t>(length));
    }
}

void CloseDevice() {
    if (Device != 0) SDL_CloseAudioDevice(Device);
    Device = 0;
}

bool OpenDevice(const plat::WAVEFORMATEX& format) {
    CloseDevice();
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = static_cast<int>(format.nSamplesPerSec);
    want.format = format.wBitsPerSample == 16 ? AUDIO_S16SYS : AUDIO_U8;
    want.channels = static_cast<Uint8>(format.nChannels);
    want.samples = DeviceBlockFrames;
    want.callback = DeviceCallback;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to what the hardware takes, so the
    // callback always sees the buffers' own format.
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (Device == 0) return false;
    DeviceFormat = format;
    DeviceSilence = have.silence;
    return true;
}

}  // namespace

}  // namespace sdlhost

namespace plat {

using sdlhost::Device;
using sdlhost::DeviceLock;
using sdlhost::Secondaries;
using sdlhost::TheSound;

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, void* outer) {
    if (directSound == nullptr) return sdlhost::DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (outer != nullptr) return sdlhost::DSERR_NOAGGREGATION;
    if (device != nullptr) return sdlhost::DSERR_NODRIVER;  // the default device only
    if (TheSound != nullptr) return sdlhost::DSERR_ALLOCATED;
    // No sound server or card: no device, and the program goes on silent.
    const bool started = sdlhost::StartSubsystem(SDL_INIT_AUDIO);
    if (!started || !sdlhost::OpenDevice(sdlhost::ProbeFormat)) {
        if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::fputs("vexmoor: no sound device: running silent\n", stderr);
        return sdlhost::DSERR_NODRIVER;
    }
    TheSound = new IDirectSound{};
    *directSound = TheSound;
    return DS_OK;
}

HRESULT IDirectSound_SetCooperativeLevel(LPDIRECTSOUND directSound, HWND window, DWORD level) {
    if (directSound == nullptr || directSound != TheSound || window == nullptr ||
        level < sdlhost::DSSCL_NORMAL || level > sdlhost::DSSCL_WRITEPRIMARY) {
        return sdlhost::DSERR_INVALIDPARAM;
    }
    directSound->level = level;
    return DS_OK;
}

HRESULT IDirectSound_CreateSoundBuffer(LPDIRECTSOUND directSound, const DSBUFFERDESC* description,
                                       LPDIRECTSOUNDBUFFER* buffer, void* outer) {
    if (buffer == nullptr) return sdlhost::DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer != nullptr) return sdlhost::DSERR_NOAGGREGATION;
    if (directSound == nullptr || directSound != TheSound || description == nullptr ||
        (description->dwSize != sdlhost::DescriptionSizeFirst &&
         description->dwSize != sdlhost::DescriptionSizeSecond)) {
        return sdlhost::DSERR_INVALIDPARAM;
    }
    if (directSound->level == 0) return sdlhost::DSERR_INVALIDCALL;
    if ((description->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
        if (description->dwBufferBytes != 0 || description->lpwfxFormat != nullptr) {
            return sdlhost::DSERR_INVALIDPARAM;
        }
        IDirectSoundBuffer* made = new IDirectSoundBuffer{};
        made->primary = true;
        made->flags = description->dwFlags;
        made->format = sdlhost::DeviceFormat;
        *buffer = made;
        return DS_OK;
    }
    if (!sdlhost::ValidFormat(description->lpwfxFormat)) return sdlhost::DSERR_BADFORMAT;
    const WAVEFORMATEX& format = *description->lpwfxFormat;
    if (description->dwBufferBytes < sdlhost::DSBSIZE_MIN ||
        description->dwBufferBytes > sdlhost::DSBSIZE_MAX ||
        description->dwBufferBytes % format.nBlockAlign != 0) {
        return sdlhost::DSERR_INVALIDPARAM;
    }
    if (!sdlhost::SameFormat(format, sdlhost::DeviceFormat)) {
        // The device follows the first buffer's format; a second buffer of
        // another format has no mixer here.
        if (!Secondaries->empty()) return sdlhost::DSERR_BADFORMAT;
        if (!sdlhost::OpenDevice(format)) return sdlhost::DSERR_NODRIVER;
    }
    IDirectSoundBuffer* made = new IDirectSoundBuffer{};
    made->flags = description->dwFlags;
    made->format = format;
    // Zero is silence for 16-bit samples; 8-bit ones centre on 128.
    made->data.assign(description->dwBufferBytes, format.wBitsPerSample == 8 ? 0x80 : 0x00);
    {
        DeviceLock hold;
        Secondaries->push_back(made);
    }
    *buffer = made;
    return DS_OK;
}

uint32_t IDirectSound_Release(LPDIRECTSOUND directSound) {
    if (directSound == nullptr || directSound != TheSound) return 0;
    sdlhost::CloseDevice();
    {
        // Buffers not released by now stay with nothing to play them.
        for (IDirectSoundBuffer* buffer : *Secondaries) buffer->playing = false;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete TheSound;
    TheSound = nullptr;
    return 0;
}

HRESULT IDirectSoundBuffer_SetFormat(LPDIRECTSOUNDBUFFER buffer, const WAVEFORMATEX* format) {
    if (buffer == nullptr) return sdlhost::DSERR_INVALIDPARAM;
    if (!buffer->primary) return sdlhost::DSERR_INVALIDCALL;
    if (!sdlhost::ValidFormat(format)) return sdlhost::DSERR_BADFORMAT;
    buffer->format = *format;
    // With no buffer playing yet, the device takes the format now, so the
    // first buffer of that format finds it ready.
    if (Secondaries->empty() && !sdlhost::SameFormat(*format, sdlhost::DeviceFormat) &&
        !sdlhost::OpenDevice(*format)) {
        return sdlhost::DSERR_NODRIVER;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer_QueryInterface(LPDIRECTSOUNDBUFFER buffer, const GUID& interfaceId,
                                          void** object) {
    if (buffer == nullptr || object == nullptr) return sdlhost::DSERR_INVALIDPARAM;
    *object = nullptr;
    if (std::memcmp(&interfaceId, &IID_IDirectSoundNotify, sizeof(GUID)) != 0 || buffer->primary ||
        (buffer->flags & DSBCAPS_CTRLPOSITIONNOTIFY) == 0) {
        return sdlhost::E_NOINTERFACE;
    }
    ++buffer->references;
    *object = &buffer->notify;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_GetStatus(LPDIRECTSOUNDBUFFER buffer, DWORD* status) {
    if (buffer == nullptr || status == nullptr) return sdlhost::DSERR_INVALIDPARAM;
    DeviceLock hold;
    *status = 0;
    if (buffer->playing) *status |= DSBSTATUS_PLAYING;
    if (buffer->playing && buffer->looping) *status |= sdlhost::DSBSTATUS_LOOPING;
    return DS_OK;  // memory buffers are never lost
}

HRESULT IDirectSoundBuffer_Restore(LPDIRECTSOUNDBUFFER buffer) {
    return buffer != nullptr ? DS_OK : sdlhost::DSERR_INVALIDPARAM;
}

HRESULT IDirectSoundBuffer_Lock(LPDIRECTSOUNDBUFFER buffer, DWORD offset, DWORD bytes,
                                void** first, DWORD* firstBytes, void** second,
                                DWORD* secondBytes, DWORD flags) {
    if (buffer == nullptr || buffer->primary || first == nullptr || firstBytes == nullptr) {
        return sdlhost::DSERR_INVALIDPARAM;
    }
    const DWORD size = static_cast<DWORD>(buffer->data.size());
    // Held for the moment of the lock: what the callback read before comes
    // before what the caller writes now.
    DeviceLock hold;
    if ((flags & sdlhost::DSBLOCK_FROMWRITECURSOR) != 0) offset = buffer->position;
    if ((flags & sdlhost::DSBLOCK_ENTIREBUFFER) != 0) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return sdlhost::DSERR_INVALIDPARAM;
    DWORD head = std::min(bytes, size - offset);
    *first = buffer->data.data() + offset;
    *firstBytes = head;
    if (second != nullptr) *second = bytes > head ? buffer->data.data() : nullptr;
    if (secondBytes != nullptr) *secondBytes = bytes - head;
    if (bytes > head && (second == nullptr || secondBytes == nullptr)) {
        return sdlhost::DSERR_INVALIDPARAM;  // the span wraps and there is no second part to take it
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Unlock(LPDIRECTSOUNDBUFFER buffer, void* first, DWORD firstBytes,
                                  void* second, DWORD secondBytes) {
    if (buffer == nullptr || buffer->primary) return sdlhost::DSERR_INVALIDPARAM;
    const uint8_t* begin = buffer->data.data();
    const uint8_t* end = begin + buffer->data.size();
    auto inside = [&](void* part, DWORD bytes) {
        const uint8_t* p = static_cast<const uint8_t*>(part);
        return part == nullptr ? bytes == 0 : (p >= begin && bytes <= size_t(end - p));
    };
    if (!inside(first, firstBytes) || !inside(second, secondBytes)) {
        return sdlhost::DSERR_INVALIDPARAM;
    }
    // The memory is the buffer: nothing to hand over. Taking the device lock
    // (which the device's callback holds while it reads) orders the bytes
    // written since Lock before the callback's next read.
    DeviceLock hold;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Play(LPDIRECTSOUNDBUFFER buffer, DWORD reserved, DWORD priority,
                                DWORD flags) {
    if (buffer == nullptr || reserved != 0) return sdlhost::DSERR_INVALIDPARAM;
    if (priority != 0) return sdlhost::DSERR_INVALIDCALL;  // only for deferred buffers
    if (buffer->primary) return DS_OK;  // the device runs whenever a buffer plays
    if (Device == 0) return sdlhost::DSERR_NODRIVER;
    {
        DeviceLock hold;
        buffer->looping = (flags & DSBPLAY_LOOPING) != 0;
        buffer->playing = true;
    }
    SDL_PauseAudioDevice(Device, 0);
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Stop(LPDIRECTSOUNDBUFFER buffer) {
    if (buffer == nullptr) return sdlhost::DSERR_INVALIDPARAM;
    if (buffer->primary) return DS_OK;
    DeviceLock hold;
    if (buffer->playing) {
        buffer->playing = false;  // the position stays where it was
        sdlhost::SignalStop(buffer);
    }
    return DS_OK;
}

uint32_t IDirectSoundBuffer_Release(LPDIRECTSOUNDBUFFER buffer) {
    if (buffer == nullptr || buffer->references == 0) return 0;
    if (--buffer->references != 0) return buffer->references;
    if (!buffer->primary) {
        DeviceLock hold;
        buffer->playing = false;
        Secondaries->erase(std::remove(Secondaries->begin(), Secondaries->end(), buffer),
                           Secondaries->end());
    }
    delete buffer;
    return 0;
}

HRESULT IDirectSoundNotify_SetNotificationPositions(LPDIRECTSOUNDNOTIFY notify, DWORD count,
                                                    const DSBPOSITIONNOTIFY* positions) {
    if (notify == nullptr || (count != 0 && positions == nullptr)) {
        return sdlhost::DSERR_INVALIDPARAM;
    }
    IDirectSoundBuffer* buffer = notify->owner;
    const DWORD size = static_cast<DWORD>(buffer->data.size());
    for (DWORD i = 0; i < count; ++i) {
        if (positions[i].dwOffset != sdlhost::DSBPN_OFFSETSTOP && positions[i].dwOffset >= size) {
            return sdlhost::DSERR_INVALIDPARAM;
        }
    }
    DeviceLock hold;
    if (buffer->playing) return sdlhost::DSERR_INVALIDCALL;  // only while stopped
    buffer->notifications.assign(positions, positions + count);
    return DS_OK;
}

uint32_t IDirectSoundNotify_Release(LPDIRECTSOUNDNOTIFY notify) {
    if (notify == nullptr) return 0;
    return IDirectSoundBuffer_Release(notify->owner);
}

}  // namespace plat
