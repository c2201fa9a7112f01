// The virtual sound device: the sink of the shared DirectSound
// (emulation/sound.h) on the virtual clock.
//
// A secondary buffer that plays is taken at its format's nAvgBytesPerSec, in
// whole blocks: after t us of playing, floor(t * rate / 1000000) bytes,
// rounded down to nBlockAlign, have been taken. Each move of the clock takes
// up to now, so a notification is signalled at the moment the clock carries
// the position onto its offset.
//
// The first secondary buffer made is the stream the sound hook hears (and
// --wav records): the bytes the play position passes over, as they are at the
// moment it passes.
#include <mutex>
#include <vector>

#include "platform/emulation/results.h"
#include "platform/emulation/sound.h"
#include "platform/headless/backend.h"

namespace headless {
namespace {

using plat::IDirectSoundBuffer;

// The main thread plays, the player thread locks. Never destroyed, so a
// player thread still running at exit finds it.
// Recursive: an advance that loses the buffers (lose:sound:fill) holds it
// through the loss.
std::recursive_mutex& gSoundLock = *new std::recursive_mutex;
bool gStreamChosen = false;
bool gLoseAtNotification = false;
auto& gPlayed = *new std::vector<uint8_t>;

uint64_t PlayedBy(const IDirectSoundBuffer& b, uint64_t now) {
    const uint64_t elapsed = now > b.sinkMark ? now - b.sinkMark : 0;
    const uint64_t bytes = elapsed * b.format.nAvgBytesPerSec / 1000000ull;
    return bytes - bytes % b.format.nBlockAlign;
}

uint64_t MicrosFor(const IDirectSoundBuffer& b, uint64_t bytes) {
    const uint64_t align = b.format.nBlockAlign;
    const uint64_t whole = (bytes + align - 1) / align * align;
    const uint64_t rate = b.format.nAvgBytesPerSec;
    return b.sinkMark + (whole * 1000000ull + rate - 1) / rate;
}

// Takes one playing buffer up to `now`, handing on what the position passes.
void MoveBuffer(IDirectSoundBuffer& b, uint64_t now) {
    const uint64_t played = PlayedBy(b, now);
    emulation::TakeSound(b, played > b.taken ? played - b.taken : 0, [&](const uint8_t* bytes, size_t count) {
        if (!b.captured) return;
        if (gConfig.outputs.sound) gConfig.outputs.sound(bytes, count);
        if (gConfig.keepPlayedSound) gPlayed.insert(gPlayed.end(), bytes, bytes + count);
    });
}

}  // namespace

bool NextSoundEvent(uint64_t* micros) {
    std::lock_guard<std::recursive_mutex> hold(gSoundLock);
    bool found = false;
    emulation::ForEachPlaying([&](IDirectSoundBuffer& b) {
        const uint64_t size = b.memory.size();
        for (const plat::DSBPOSITIONNOTIFY& n : b.notifications) {
            if (n.dwOffset == emulation::DSBPN_OFFSETSTOP) continue;
            const uint64_t bytes = b.taken + emulation::BytesToOffset(b, n.dwOffset);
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
    std::lock_guard<std::recursive_mutex> hold(gSoundLock);
    uint64_t due = 0;
    const bool loses = gLoseAtNotification && NextSoundEvent(&due) && due <= now;
    emulation::ForEachPlaying([&](IDirectSoundBuffer& b) { MoveBuffer(b, now); });
    if (!loses) return;
    gLoseAtNotification = false;
    emulation::LoseSoundBuffers();
}

void LoseSoundAtNextNotification() {
    std::lock_guard<std::recursive_mutex> hold(gSoundLock);
    gLoseAtNotification = true;
}

void ResetSound() {
    emulation::ResetSound();
    std::lock_guard<std::recursive_mutex> hold(gSoundLock);
    gStreamChosen = false;
    gLoseAtNotification = false;
    gPlayed.clear();
}

const std::vector<uint8_t>& PlayedSound() { return gPlayed; }

}  // namespace headless

namespace emulation {

using namespace headless;

plat::HRESULT OpenSoundDevice() { return gConfig.noSoundDevice ? DSERR_NODRIVER : plat::DS_OK; }

void CloseSoundDevice() {}

plat::HRESULT SinkTakesFormat(const plat::WAVEFORMATEX&, bool) { return plat::DS_OK; }

void SinkBufferMade(IDirectSoundBuffer& buffer) {
    if (gStreamChosen) return;
    gStreamChosen = true;
    buffer.captured = true;
    if (gConfig.outputs.soundFormat) gConfig.outputs.soundFormat(buffer.format);
}

void SinkPlayStarted(IDirectSoundBuffer& buffer) { buffer.sinkMark = NowMicros(); }

void SinkCatchUp(IDirectSoundBuffer& buffer) { MoveBuffer(buffer, NowMicros()); }

void LockSound() { gSoundLock.lock(); }
void UnlockSound() { gSoundLock.unlock(); }

}  // namespace emulation
