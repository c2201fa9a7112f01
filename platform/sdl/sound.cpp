// The sink of the shared DirectSound (emulation/sound.h) on SDL's audio
// device: SDL's audio callback takes the device's next block of 512 frames
// from every playing buffer, so the play position moves a block at a time,
// on SDL's audio thread.
//
// The device runs at the format of the secondary buffers (the first one
// made decides; SDL converts to what the hardware takes).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/emulation/results.h"
#include "platform/emulation/sound.h"
#include "platform/emulation/wave_format.h"
#include "platform/sdl/backend.h"

namespace sdlhost {
namespace {

constexpr Uint16 DeviceBlockFrames = 512;  // about 12 ms at 44100 Hz: the position's step

SDL_AudioDeviceID Device = 0;
std::atomic<uint64_t> FramesTaken{0};  // by the callback, while a buffer played
plat::WAVEFORMATEX DeviceFormat = {};
Uint8 DeviceSilence = 0;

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

// SDL holds the device lock while it runs the callback.
void SDLCALL DeviceCallback(void*, Uint8* stream, int length) {
    std::memset(stream, DeviceSilence, static_cast<size_t>(length));
    bool played = false;
    emulation::ForEachPlaying([&](plat::IDirectSoundBuffer& buffer) {
        played = true;
        size_t at = 0;
        emulation::TakeSound(buffer, static_cast<uint64_t>(length), [&](const uint8_t* bytes, size_t count) {
            MixInto(stream + at, bytes, count, buffer.format.wBitsPerSample);
            at += count;
        });
    });
    const uint32_t frameBytes = uint32_t(DeviceFormat.nBlockAlign);
    if (played && frameBytes != 0) FramesTaken.fetch_add(uint64_t(length) / frameBytes, std::memory_order_relaxed);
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

uint64_t SoundFramesTaken() { return FramesTaken.load(std::memory_order_relaxed); }

}  // namespace sdlhost

namespace emulation {

using namespace sdlhost;

plat::HRESULT OpenSoundDevice() {
    // No sound server or card: no device, and the program goes on silent.
    const bool started = StartSubsystem(SDL_INIT_AUDIO);
    if (!started || !OpenDevice(emulation::ProbeFormat)) {
        if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::fputs("vexmoor: no sound device: running silent\n", stderr);
        return DSERR_NODRIVER;
    }
    return plat::DS_OK;
}

void CloseSoundDevice() {
    CloseDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

plat::HRESULT SinkTakesFormat(const plat::WAVEFORMATEX& format, bool otherSecondaries) {
    if (SameFormat(format, DeviceFormat)) return plat::DS_OK;
    // One device, one format: a second buffer of another format has no mixer here.
    if (otherSecondaries) return DSERR_BADFORMAT;
    return OpenDevice(format) ? plat::DS_OK : DSERR_NODRIVER;
}

void SinkStarted() {
    if (Device != 0) SDL_PauseAudioDevice(Device, 0);
}

void LockSound() {
    if (Device != 0) SDL_LockAudioDevice(Device);
}
void UnlockSound() {
    if (Device != 0) SDL_UnlockAudioDevice(Device);
}

}  // namespace emulation
