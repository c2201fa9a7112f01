// DirectSound as the emulating backends give it: the device, primary and
// secondary buffers, the notification interface, and the one rule by which
// a sink takes what a buffer plays.
//
// A secondary buffer is memory of its own size. Its play position moves only
// when the backend's sink takes bytes from it (TakeSound): the sink hands
// each run of bytes it passes to its own output (the virtual capture, SDL's
// device block, a Web Audio block) and the position moves on by what was
// taken, wrapping when the buffer loops. A notification is signalled when the
// position reaches its offset: an offset equal to the position as Play
// starts it, the others when a take carries the position onto or past them
// (the end of the buffer counts as offset 0). Without DSBPLAY_LOOPING the
// buffer stops at its end, back at position 0. So a notification means "the
// sink has every byte before this offset": those may be written again.
//
// Each call checks its arguments in the same order and answers with the
// same code on every backend; emulation/README.md lists the choices.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace plat {

struct IDirectSound {
    uint32_t references = 1;
    DWORD level = 0;  // the co-operative level, 0 before it is set
};

struct IDirectSoundBuffer {
    IDirectSound* owner = nullptr;
    uint32_t references = 1;  // the program's, plus one for its notification interface
    bool primary = false;
    DWORD flags = 0;
    WAVEFORMATEX format{};
    std::vector<uint8_t> memory;  // secondary buffers only
    std::vector<DSBPOSITIONNOTIFY> notifications;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    uint32_t locks = 0;     // Lock calls not yet matched by Unlock
    DWORD position = 0;     // while stopped; while playing, where Play started
    uint64_t taken = 0;     // bytes the sink has taken since Play
    uint64_t mixPhase = 0;  // the mix's fraction of a frame of this buffer, in 1/2^32 (MixPlaying)
    int32_t held[2] = {};   // the mix's current frame of this buffer, as 16-bit values
    IDirectSoundNotify* notify = nullptr;
};

struct IDirectSoundNotify {
    IDirectSoundBuffer* buffer = nullptr;
    uint32_t references = 1;
};

}  // namespace plat

namespace emulation {

// ---- what the backend supplies
// Each backend defines all of these, in its own files (a missing one is a
// link error, and so is one defined twice).
// Facts about the host: the emulation gives every answer.
bool OpenSoundDevice();   // the first device object: true when the host's device opened
void CloseSoundDevice();  // the last device object's last Release
// The first secondary buffer made while no other lives is to set the
// device's format (the sound lock not held): true when the host's device now
// plays that format; false keeps the format it had, and the mix converts.
bool SinkTakesFormat(const plat::WAVEFORMATEX& format);
// A buffer is about to start playing, under the sound lock: a sink on a
// clock of its own brings the mix up to now first (headless).
void SinkPlayStarted(plat::IDirectSoundBuffer& buffer);
// Before a playing buffer stops: the sink takes what its clock says has
// played by now (headless), or nothing (a sink that takes in blocks).
void SinkCatchUp(plat::IDirectSoundBuffer& buffer);
void SinkStarted();  // after Play started a buffer, the lock released (SDL resumes its device)
// The sink's lock, for backends whose sink runs on a thread of its own;
// every call here and every TakeSound runs inside it.
void LockSound();
void UnlockSound();

// ---- for the sink, with the sound lock held
// Moves a playing secondary buffer's position on by up to `bytes` (fewer for
// a one-shot buffer at its end), calling take(bytes, count) for each run of
// bytes passed, in order, and signalling each notification reached, in the
// order the position reaches them. Returns the bytes taken.
template <typename Take>
uint64_t TakeSound(plat::IDirectSoundBuffer& buffer, uint64_t bytes, Take take);
// Bytes after the current position at which it next reaches `offset`.
uint64_t BytesToOffset(const plat::IDirectSoundBuffer& buffer, plat::DWORD offset);
// Play position of a buffer (the write cursor too: what the sink has taken
// is committed).
plat::DWORD PlayPosition(const plat::IDirectSoundBuffer& buffer);
void SignalStopEvents(plat::IDirectSoundBuffer& buffer);

// The device's format: that of the first secondary buffer made while no
// other lived, when the sink took it (ProbeFormat until then).
const plat::WAVEFORMATEX& DeviceFormat();
// The device's next `frames` frames, in its format, into out: every playing
// secondary buffer moves on by its own rate's share of them (TakeSound),
// each frame converted to the device's channels and 16-bit values (a device
// frame holds the last frame of a buffer at another rate that its position
// has passed by the device frame's end), summed, then clipped once. One buffer in the device's format comes out byte for byte.
void MixPlaying(uint8_t* out, uint32_t frames);
// Device frames from now until the buffer's position has moved on by
// `bytes` (whole frames of its own).
uint64_t FramesUntil(const plat::IDirectSoundBuffer& buffer, uint64_t bytes);

// visit(buffer) for every secondary buffer that plays, oldest first.
template <typename Visitor>
void ForEachPlaying(Visitor visit);

// ---- for the backend
void LoseSoundBuffers();  // every secondary stops and is lost until Restore
void ResetSound();        // frees every object (between runs)
struct SoundCounts {
    uint32_t devices, buffers, notifies;
};
SoundCounts CountSound();

// The table behind ForEachPlaying (sound.cpp).
void VisitBuffers(void (*visit)(plat::IDirectSoundBuffer& buffer, void* context), void* context);
void SignalReached(plat::IDirectSoundBuffer& buffer, uint64_t takenAt);

constexpr plat::DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFF;

template <typename Visitor>
void ForEachPlaying(Visitor visit) {
    VisitBuffers(
        [](plat::IDirectSoundBuffer& buffer, void* context) {
            if (buffer.playing && !buffer.primary) (*static_cast<Visitor*>(context))(buffer);
        },
        &visit);
}

template <typename Take>
uint64_t TakeSound(plat::IDirectSoundBuffer& b, uint64_t bytes, Take take) {
    const uint64_t size = b.memory.size();
    uint64_t target = b.taken + bytes;
    bool ends = false;
    if (!b.looping && b.position + target >= size) {
        target = size - b.position;
        ends = true;
    }
    const uint64_t before = b.taken;
    while (b.taken < target) {
        // Up to the next notification offset, or all the way.
        uint64_t stepEnd = target;
        bool hit = false;
        for (const plat::DSBPOSITIONNOTIFY& n : b.notifications) {
            if (n.dwOffset == DSBPN_OFFSETSTOP) continue;
            const uint64_t crossing = b.taken + BytesToOffset(b, n.dwOffset);
            if (crossing <= stepEnd && (!hit || crossing < stepEnd)) {
                stepEnd = crossing;
                hit = true;
            }
        }
        for (uint64_t i = b.taken; i < stepEnd;) {
            const uint64_t at = (b.position + i) % size;
            const uint64_t run = stepEnd - i < size - at ? stepEnd - i : size - at;
            take(b.memory.data() + at, size_t(run));
            i += run;
        }
        b.taken = stepEnd;
        if (hit) SignalReached(b, stepEnd);
    }
    if (ends) {
        b.playing = false;
        b.position = 0;
        SignalStopEvents(b);
    }
    return target - before;
}

}  // namespace emulation
