// The sink of the shared DirectSound (emulation/sound.h) on SDL's audio
// device: SDL's audio callback takes the device's next block of 512 frames
// of the shared mix, so the play positions move a block at a time, on SDL's
// audio thread.
//
// The device runs at the format of the secondary buffers (the first one
// made decides; SDL converts to what the hardware takes).
//
// A device that goes away (the sound server ends, the card is unplugged:
// SDL's SDL_AUDIODEVICEREMOVED) is opened again at once; while that fails,
// the buffers are lost to the program (emulation's SoundDeviceGone), one
// line says so, and the message pump tries again every RetryMs until the
// device is back, when the program's own restore path plays the music again.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/emulation/sound.h"
#include "platform/emulation/wave_format.h"
#include "platform/sdl/backend.h"

namespace sdlhost {
namespace {

constexpr Uint16 DeviceBlockFrames = 512;  // about 12 ms at 44100 Hz: the position's step

constexpr Uint32 RetryMs = 500;

SDL_AudioDeviceID Device = 0;
std::atomic<uint64_t> FramesTaken{0};  // by the callback, from the first Play on
// The sound lock: the callback and every DirectSound call take it, so it
// stays the same lock while the device is closed and opened again.
SDL_mutex* SoundMutex = nullptr;
bool DeviceLost = false;  // removed, not yet opened again
bool SaidRetrying = false;
Uint32 RetryAtMs = 0;
plat::WAVEFORMATEX DeviceFormat = {};
Uint8 DeviceSilence = 0;

// The mix is made under the sound lock (SDL's own device lock is not it).
void SDLCALL DeviceCallback(void*, Uint8* stream, int length) {
    emulation::LockSound();
    const plat::WAVEFORMATEX& mixed = emulation::DeviceFormat();
    // Reopened for a format the mix does not give yet: silence meanwhile.
    if (!emulation::SameFormat(mixed, DeviceFormat)) {
        std::memset(stream, DeviceSilence, static_cast<size_t>(length));
    } else {
        emulation::MixPlaying(stream, static_cast<uint32_t>(length) / mixed.nBlockAlign);
        FramesTaken.fetch_add(uint64_t(length) / mixed.nBlockAlign, std::memory_order_relaxed);
    }
    emulation::UnlockSound();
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

void SoundDeviceRemoved(SDL_AudioDeviceID which) {
    if (Device == 0 || which != Device) return;
    CloseDevice();
    DeviceLost = true;
    SaidRetrying = false;
    RetryAtMs = SDL_GetTicks();  // at once
    RetrySoundDevice();
}

void RetrySoundDevice() {
    if (!DeviceLost || !SDL_TICKS_PASSED(SDL_GetTicks(), RetryAtMs)) return;
    RetryAtMs = SDL_GetTicks() + RetryMs;
    // The driver may still hold its connection to a server that is gone: it
    // starts afresh.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && OpenDevice(DeviceFormat)) {
        DeviceLost = false;
        emulation::SoundDeviceGone(false);
        SDL_PauseAudioDevice(Device, 0);
        return;
    }
    emulation::SoundDeviceGone(true);
    if (!SaidRetrying) std::fputs("vexmoor: sound device lost: retrying\n", stderr);
    SaidRetrying = true;
}

}  // namespace sdlhost

namespace emulation {

using namespace sdlhost;

bool OpenSoundDevice() {
    // No sound server or card: no device, and the program goes on silent.
    const bool started = StartSubsystem(SDL_INIT_AUDIO);
    if (!started || !OpenDevice(emulation::ProbeFormat)) {
        if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::fputs("vexmoor: no sound device: running silent\n", stderr);
        return false;
    }
    return true;
}

void CloseSoundDevice() {
    CloseDevice();
    DeviceLost = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The device reopened for the buffers' format; when that fails, the one it had.
bool SinkTakesFormat(const plat::WAVEFORMATEX& format) {
    if (SameFormat(format, sdlhost::DeviceFormat)) return true;
    const plat::WAVEFORMATEX had = sdlhost::DeviceFormat;
    if (OpenDevice(format)) return true;
    OpenDevice(had);
    return false;
}

void SinkStarted() {
    if (Device != 0) SDL_PauseAudioDevice(Device, 0);
}

void LockSound() {
    // Made before any thread but the program's can come here: the first
    // DirectSound call is the program's DirectSoundCreate. SDL's mutexes are
    // recursive.
    if (SoundMutex == nullptr) SoundMutex = SDL_CreateMutex();
    SDL_LockMutex(SoundMutex);
}
void UnlockSound() { SDL_UnlockMutex(SoundMutex); }

}  // namespace emulation
