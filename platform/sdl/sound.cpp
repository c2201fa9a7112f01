// The sink of the shared DirectSound (emulation/sound.h) on SDL's audio
// device: SDL's audio callback takes the device's next block of 512 frames
// of the shared mix, so the play positions move a block at a time, on SDL's
// audio thread.
//
// The device runs at the format of the secondary buffers (the first one
// made decides; SDL converts to what the hardware takes).
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/emulation/sound.h"
#include "platform/emulation/wave_format.h"
#include "platform/sdl/backend.h"

namespace sdlhost {
namespace {

constexpr Uint16 DeviceBlockFrames = 512;  // about 12 ms at 44100 Hz: the position's step

SDL_AudioDeviceID Device = 0;
plat::WAVEFORMATEX DeviceFormat = {};
Uint8 DeviceSilence = 0;

// SDL holds the device lock while it runs the callback.
void SDLCALL DeviceCallback(void*, Uint8* stream, int length) {
    const plat::WAVEFORMATEX& mixed = emulation::DeviceFormat();
    // Reopened for a format the mix does not give yet: silence meanwhile.
    if (!emulation::SameFormat(mixed, DeviceFormat)) {
        std::memset(stream, DeviceSilence, static_cast<size_t>(length));
        return;
    }
    emulation::MixPlaying(stream, static_cast<uint32_t>(length) / mixed.nBlockAlign);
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
    if (Device != 0) SDL_LockAudioDevice(Device);
}
void UnlockSound() {
    if (Device != 0) SDL_UnlockAudioDevice(Device);
}

}  // namespace emulation
