// The virtual sound device: the sink of the shared DirectSound
// (emulation/sound.h) on the virtual clock.
//
// While any secondary buffer plays, the device takes the shared mix at its
// format's rate, in whole frames: t us after the first of them started,
// floor(t * rate / 1000000) frames have been mixed. Each move of the clock
// mixes up to now, so a notification is signalled at the moment the clock
// carries the position onto its offset. The device stops when nothing plays
// and starts again at the next Play.
//
// The mix is what the sound hook hears (and --wav records), in the device's
// format: the bytes the play positions pass over, as they are at the moment
// they pass; for the program's one stream, its own bytes.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/emulation/results.h"
#include "platform/emulation/sound.h"
#include "platform/emulation/wave_format.h"
#include "platform/headless/backend.h"

namespace headless {
namespace {

using plat::IDirectSoundBuffer;

// The main thread plays, the player thread locks. Never destroyed, so a
// player thread still running at exit finds it.
std::mutex& gSoundLock = *new std::mutex;
bool gFormatTold = false;   // the sound hook has the device's format
bool gRunning = false;      // a buffer plays: the device's clock runs
uint64_t gStartMicros = 0;  // when it started
uint64_t gFramesMixed = 0;  // device frames mixed since then
auto& gPlayed = *new std::vector<uint8_t>;

constexpr uint32_t MoveFrames = 4096;  // device frames mixed at a time
uint8_t gBlock[MoveFrames * 4];        // of at most 4 bytes each

bool AnyPlaying() {
    bool any = false;
    emulation::ForEachPlaying([&](IDirectSoundBuffer&) { any = true; });
    return any;
}

uint64_t FramesBy(uint64_t now) {
    const uint64_t elapsed = now > gStartMicros ? now - gStartMicros : 0;
    return elapsed * emulation::DeviceFormat().nSamplesPerSec / 1000000ull;
}

uint64_t MicrosAt(uint64_t frames) {
    const uint64_t rate = emulation::DeviceFormat().nSamplesPerSec;
    return gStartMicros + (frames * 1000000ull + rate - 1) / rate;
}

// Mixes every playing buffer up to `now`, handing on what comes out.
void MoveDevice(uint64_t now) {
    if (!gRunning) return;
    const plat::WAVEFORMATEX& format = emulation::DeviceFormat();
    for (uint64_t due = FramesBy(now); gFramesMixed < due && AnyPlaying();) {
        const uint32_t frames = uint32_t(std::min<uint64_t>(due - gFramesMixed, MoveFrames));
        emulation::MixPlaying(gBlock, frames);
        gFramesMixed += frames;
        const size_t bytes = size_t(frames) * format.nBlockAlign;
        if (gConfig.outputs.sound) gConfig.outputs.sound(gBlock, bytes);
        if (gConfig.keepPlayedSound) gPlayed.insert(gPlayed.end(), gBlock, gBlock + bytes);
    }
    gRunning = AnyPlaying();
}

}  // namespace

bool NextSoundEvent(uint64_t* micros) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    bool found = false;
    auto note = [&](uint64_t when) {
        if (!found || when < *micros) *micros = when;
        found = true;
    };
    emulation::ForEachPlaying([&](IDirectSoundBuffer& b) {
        const uint64_t size = b.memory.size();
        for (const plat::DSBPOSITIONNOTIFY& n : b.notifications) {
            if (n.dwOffset == emulation::DSBPN_OFFSETSTOP) continue;
            const uint64_t bytes = emulation::BytesToOffset(b, n.dwOffset);
            if (!b.looping && b.position + b.taken + bytes > size) continue;
            note(MicrosAt(gFramesMixed + emulation::FramesUntil(b, bytes)));
        }
        // The end of a one-shot buffer stops it.
        if (!b.looping) note(MicrosAt(gFramesMixed + emulation::FramesUntil(b, size - b.position - b.taken)));
    });
    return found;
}

void SoundAdvance(uint64_t now) {
    std::lock_guard<std::mutex> hold(gSoundLock);
    MoveDevice(now);
}

void ResetSound() {
    emulation::ResetSound();
    std::lock_guard<std::mutex> hold(gSoundLock);
    gFormatTold = false;
    gRunning = false;
    gPlayed.clear();
}

const std::vector<uint8_t>& PlayedSound() { return gPlayed; }

}  // namespace headless

namespace emulation {

using namespace headless;

bool OpenSoundDevice() { return !gConfig.noSoundDevice; }

void CloseSoundDevice() {}

// The capture has one format: the first it was told.
bool SinkTakesFormat(const plat::WAVEFORMATEX& format) {
    if (gFormatTold) return SameFormat(format, DeviceFormat());
    gFormatTold = true;
    if (gConfig.outputs.soundFormat) gConfig.outputs.soundFormat(format);
    return true;
}

void SinkPlayStarted(IDirectSoundBuffer&) {
    const uint64_t now = NowMicros();
    MoveDevice(now);
    if (gRunning) return;
    gRunning = true;
    gStartMicros = now;
    gFramesMixed = 0;
}

void SinkCatchUp(IDirectSoundBuffer&) { MoveDevice(NowMicros()); }

void SinkStarted() {}

void LockSound() { gSoundLock.lock(); }
void UnlockSound() { gSoundLock.unlock(); }

}  // namespace emulation
