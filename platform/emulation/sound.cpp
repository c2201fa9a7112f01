// The DirectSound calls of the emulating backends: objects, argument checks,
// reference counts, Lock and Unlock over the wrap, Play, Stop, notifications
// and lost buffers. The sink (sound.h) moves the play positions.
#include "platform/emulation/sound.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/emulation/faults.h"
#include "platform/emulation/handles.h"
#include "platform/emulation/kernel.h"
#include "platform/emulation/results.h"
#include "platform/emulation/trace.h"
#include "platform/emulation/wave_format.h"

namespace plat {

// {b0210783-89cd-11d0-af08-00a0c925cd16}
const GUID IID_IDirectSoundNotify = {0xb0210783, 0x89cd, 0x11d0, {0xaf, 0x08, 0x00, 0xa0, 0xc9, 0x25, 0xcd, 0x16}};

}  // namespace plat

namespace emulation {
namespace {

using namespace plat;

constexpr DWORD DSBSTATUS_LOOPING = 0x04;
constexpr DWORD DSBSIZE_MIN = 4, DSBSIZE_MAX = 0x0FFFFFFF;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1, DSBLOCK_ENTIREBUFFER = 0x2;
// The two ends of the range SetCooperativeLevel accepts; levels are compared as numbers, so a
// higher one includes what a lower one allows.
constexpr DWORD DSSCL_NORMAL = 1, DSSCL_WRITEPRIMARY = 4;
// The primary buffer's format until SetFormat: what the platform mixes at.
constexpr WAVEFORMATEX PrimaryFormat{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
// Silence: 16-bit samples centre on 0, 8-bit ones on 128.
constexpr uint8_t Silence8 = 0x80, Silence16 = 0x00;

// The tables are never destroyed, so a player thread still running at exit
// finds them; released objects are freed.
auto& gDevices = *new HandleTable<IDirectSound>;
auto& gBuffers = *new HandleTable<IDirectSoundBuffer>;
auto& gNotifies = *new HandleTable<IDirectSoundNotify>;
uint32_t gDeviceObjects = 0;  // made and not released: the host's device is open while any is
WAVEFORMATEX gDeviceFormat = ProbeFormat;

// The mix: FracBits of a buffer's frame in each step of its position; the
// device's frames are summed in blocks of MixFrames.
constexpr int FracBits = 32;
constexpr uint64_t WholeFrame = uint64_t{1} << FracBits;
constexpr uint32_t MixFrames = 1024;
constexpr uint32_t MaxChannels = 2;
int32_t gMix[MixFrames * MaxChannels];

// A buffer's frames per device frame, in 1/2^FracBits.
uint64_t StepOf(const IDirectSoundBuffer& b) {
    return (uint64_t{b.format.nSamplesPerSec} << FracBits) / gDeviceFormat.nSamplesPerSec;
}

// One frame of a buffer as 16-bit values, on the device's channels (a stereo
// frame on a mono device is the mean of the two).
void HoldFrame(IDirectSoundBuffer& b, const uint8_t* frame) {
    int32_t values[MaxChannels];
    const uint32_t channels = b.format.nChannels;
    for (uint32_t c = 0; c < channels; ++c) {
        if (b.format.wBitsPerSample == 16) {
            int16_t value;
            std::memcpy(&value, frame + 2 * c, 2);
            values[c] = value;
        } else {
            values[c] = (int32_t{frame[c]} - 128) * 256;
        }
    }
    if (gDeviceFormat.nChannels == channels) {
        for (uint32_t c = 0; c < channels; ++c) b.held[c] = values[c];
    } else if (channels == 1) {
        b.held[0] = b.held[1] = values[0];
    } else {
        b.held[0] = (values[0] + values[1]) >> 1;
    }
}

// Adds `frames` device frames of one playing buffer into gMix: device frame
// j shows the last frame the buffer's position has passed by its end.
void MixBuffer(IDirectSoundBuffer& b, uint32_t frames) {
    const uint64_t step = StepOf(b);
    const uint64_t start = b.mixPhase;
    const uint32_t channels = gDeviceFormat.nChannels;
    const uint32_t align = b.format.nBlockAlign;
    auto due = [&](uint32_t j) { return (start + (uint64_t{j} + 1) * step) >> FracBits; };  // frames taken by j's end
    uint32_t j = 0;
    uint64_t passed = 0;  // frames of the buffer taken in this call
    auto emit = [&] {
        for (; j < frames && due(j) == passed; ++j) {
            for (uint32_t c = 0; c < channels; ++c) gMix[j * channels + c] += b.held[c];
        }
    };
    emit();
    uint8_t frame[4];
    uint32_t filled = 0;
    const uint64_t wanted = (start + uint64_t{frames} * step) >> FracBits;
    TakeSound(b, wanted * align, [&](const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            frame[filled++] = bytes[i];
            if (filled < align) continue;
            filled = 0;
            HoldFrame(b, frame);
            ++passed;
            emit();
        }
    });
    b.mixPhase = (start + uint64_t{frames} * step) & (WholeFrame - 1);
    // A one-shot buffer that reached its end is silent for the rest.
}

// gMix, clipped, into frames of the device's format.
void WriteMix(uint8_t* out, uint32_t frames) {
    const uint32_t values = frames * gDeviceFormat.nChannels;
    for (uint32_t i = 0; i < values; ++i) {
        const int32_t value = std::clamp(gMix[i], int32_t{-32768}, int32_t{32767});
        if (gDeviceFormat.wBitsPerSample == 16) {
            const int16_t sample = static_cast<int16_t>(value);
            std::memcpy(out + 2 * i, &sample, 2);
        } else {
            out[i] = static_cast<uint8_t>((value >> 8) + 128);
        }
    }
}

// Holds the sink's lock for a scope, so every early return gives it back. It cannot be copied,
// because a copy would unlock a second time.
class Held {
  public:
    Held() { LockSound(); }
    ~Held() { UnlockSound(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

// Call with the sound lock held. A buffer that is not playing is left as it is and signals
// nothing, so stopping twice is harmless.
void StopBuffer(IDirectSoundBuffer& b) {
    if (!b.playing) return;
    SinkCatchUp(b);
    // The catch-up may run TakeSound to the end of a one-shot buffer, which has then already set
    // position 0 and signalled the stop events; going on would signal them twice.
    if (!b.playing) return;  // it reached its end meanwhile
    // Must come before playing is cleared: PlayPosition counts the taken bytes only while the
    // buffer plays. The next Play resumes from the position stored here.
    b.position = PlayPosition(b);
    b.playing = false;
    SignalStopEvents(b);
}

// Stops the buffer and frees it with its notification interface.
void ReleaseBuffer(IDirectSoundBuffer& b) {
    // Stopping comes first because the stop events are read from the buffer's own notification
    // list. After this function the reference b is dangling.
    StopBuffer(b);
    if (b.notify) gNotifies.Free(gNotifies.HandleOf(b.notify));
    gBuffers.Free(gBuffers.HandleOf(&b));
}

// The primary buffer does not count. Needs the sound lock, as it walks the table.
bool AnySecondary() {
    bool any = false;
    gBuffers.ForEach([&](IDirectSoundBuffer*, const IDirectSoundBuffer& b) { any |= !b.primary; });
    return any;
}

}  // namespace

// Works in bytes counted from the start of the buffer's memory, without wrapping. With size 1000,
// position 200 and taken 900, now is 1100: offset 300 gives target 1300, so 200 bytes to go. The
// buffer must have memory, as the size is a divisor.
uint64_t BytesToOffset(const IDirectSoundBuffer& b, DWORD offset) {
    const uint64_t size = b.memory.size();
    const uint64_t now = b.position + b.taken;
    uint64_t target = (now / size) * size + offset;
    // An offset at the current position counts as a full turn away, never as 0. In the example
    // above, offset 100 gives target 1100, raised to 2100, so 1000 bytes. TakeSound depends on
    // this: each step to a notification moves forward, and one just signalled is not found again
    // at once.
    if (target <= now) target += size;
    return target - now;
}

// While playing, position stays where Play started and taken grows, so the sum is wrapped here:
// 200 + 900 in a buffer of 1000 is 100. The primary buffer has no memory and must not reach the
// division.
DWORD PlayPosition(const IDirectSoundBuffer& b) {
    if (!b.playing || b.memory.empty()) return b.position;
    return DWORD((b.position + b.taken) % b.memory.size());
}

// Runs both when StopBuffer halts a buffer and when TakeSound brings a one-shot buffer to its end.
// Every entry with the stop offset is signalled, not just the first.
void SignalStopEvents(IDirectSoundBuffer& b) {
    for (const DSBPOSITIONNOTIFY& n : b.notifications) {
        if (n.dwOffset == DSBPN_OFFSETSTOP) SetEvent(n.hEventNotify);
    }
}

// takenAt is a count of bytes since Play, not an offset. With size 1000 and position 200, a
// takenAt of 800 wraps to 0, which is how the end of the buffer signals offset 0. Entries that
// share an offset are all signalled by the one call.
void SignalReached(IDirectSoundBuffer& b, uint64_t takenAt) {
    const uint64_t at = (b.position + takenAt) % b.memory.size();
    for (const DSBPOSITIONNOTIFY& n : b.notifications) {
        if (n.dwOffset != DSBPN_OFFSETSTOP && at == n.dwOffset) SetEvent(n.hEventNotify);
    }
}

const WAVEFORMATEX& DeviceFormat() { return gDeviceFormat; }

void MixPlaying(uint8_t* out, uint32_t frames) {
    while (frames) {
        const uint32_t block = std::min(frames, MixFrames);
        std::fill(gMix, gMix + block * gDeviceFormat.nChannels, 0);
        ForEachPlaying([&](IDirectSoundBuffer& b) { MixBuffer(b, block); });
        WriteMix(out, block);
        out += size_t(block) * gDeviceFormat.nBlockAlign;
        frames -= block;
    }
}

uint64_t FramesUntil(const IDirectSoundBuffer& b, uint64_t bytes) {
    const uint64_t frames = (bytes + b.format.nBlockAlign - 1) / b.format.nBlockAlign;
    const uint64_t step = StepOf(b);
    const uint64_t reach = frames << FracBits;
    return reach > b.mixPhase ? (reach - b.mixPhase + step - 1) / step : 0;
}

// A plain function pointer and a context let the ForEachPlaying template in the header reach a
// table private to this file. It takes no lock itself, so the caller must hold it.
void VisitBuffers(void (*visit)(IDirectSoundBuffer& buffer, void* context), void* context) {
    gBuffers.ForEach([&](IDirectSoundBuffer*, IDirectSoundBuffer& b) { visit(b, context); });
}

void LoseSoundBuffers() {
    Held hold;
    gBuffers.ForEach([&](IDirectSoundBuffer*, IDirectSoundBuffer& b) {
        if (b.primary) return;
        // Stopping before the loss signals the stop events and keeps the position for a Play after
        // Restore.
        StopBuffer(b);
        b.lost = true;
    });
}

void ResetSound() {
    Held hold;
    // Notification interfaces point to buffers and buffers to devices, so the tables are emptied
    // in that order. Nothing is stopped first, so no stop event is signalled.
    gNotifies.Clear();
    gBuffers.Clear();
    gDevices.Clear();
}

SoundCounts CountSound() {
    Held hold;
    return SoundCounts{gDevices.Count(), gBuffers.Count(), gNotifies.Count()};
}

}  // namespace emulation

namespace plat {

using namespace emulation;

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, void* outer) {
    TraceCall("DirectSoundCreate");
    if (!directSound || outer || device) return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (CallFails(FaultStep::DirectSoundCreate)) return DSERR_NODRIVER;
    if (!gDeviceObjects && !OpenSoundDevice()) return DSERR_NODRIVER;
    Held hold;
    if (!gDeviceObjects) gDeviceFormat = ProbeFormat;
    ++gDeviceObjects;
    *directSound = gDevices.Add(std::make_unique<IDirectSound>());
    return DS_OK;
}

HRESULT IDirectSound_SetCooperativeLevel(LPDIRECTSOUND deviceHandle, HWND window, DWORD level) {
    TraceCall("IDirectSound_SetCooperativeLevel %u", level);
    Held hold;
    IDirectSound* directSound = gDevices.Find(deviceHandle);
    if (!directSound) return DSERR_INVALIDPARAM;
    if (CallFails(FaultStep::DirectSoundSetCooperativeLevel)) return E_FAIL;
    // The window must be given but is not stored. The level is: any accepted value lets
    // CreateSoundBuffer proceed, while SetFormat asks for DSSCL_PRIORITY or more.
    if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    directSound->level = level;
    return DS_OK;
}

HRESULT IDirectSound_CreateSoundBuffer(LPDIRECTSOUND deviceHandle, const DSBUFFERDESC* description,
                                       LPDIRECTSOUNDBUFFER* buffer, void* outer) {
    bool others = false;
    {
        Held hold;
        IDirectSound* directSound = gDevices.Find(deviceHandle);
        if (!directSound) return DSERR_INVALIDPARAM;
        if (!description || !buffer || outer ||
            description->dwSize != BufferDescriptionSize) {
            return DSERR_INVALIDPARAM;
        }
        *buffer = nullptr;
        if (!directSound->level) return DSERR_INVALIDCALL;  // no co-operative level yet
        const bool primary = (description->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
        TraceCall("IDirectSound_CreateSoundBuffer %s flags 0x%X bytes %u", primary ? "primary" : "secondary",
                   description->dwFlags, description->dwBufferBytes);
        if (primary) {
            if (description->dwBufferBytes || description->lpwfxFormat) return DSERR_INVALIDPARAM;
            if (CallFails(FaultStep::CreateSoundBufferPrimary)) return E_FAIL;
            auto made = std::make_unique<IDirectSoundBuffer>();
            made->owner = directSound;
            made->primary = true;
            made->flags = description->dwFlags;
            made->format = PrimaryFormat;
            *buffer = gBuffers.Add(std::move(made));
            return DS_OK;
        }
        if (!ValidFormat(description->lpwfxFormat)) return DSERR_BADFORMAT;
        if (description->dwBufferBytes < DSBSIZE_MIN || description->dwBufferBytes > DSBSIZE_MAX) {
            return DSERR_INVALIDPARAM;
        }
        if (CallFails(FaultStep::CreateSoundBufferStream)) return E_FAIL;
        others = AnySecondary();
    }
    // Outside the lock: a sink may reopen its device for the format. The
    // device keeps the format it has otherwise: the mix converts.
    const bool taken = !others && SinkTakesFormat(*description->lpwfxFormat);
    Held hold;
    if (taken) gDeviceFormat = *description->lpwfxFormat;
    IDirectSound* directSound = gDevices.Find(deviceHandle);
    if (!directSound) return DSERR_INVALIDPARAM;
    auto made = std::make_unique<IDirectSoundBuffer>();
    made->owner = directSound;
    made->flags = description->dwFlags;
    made->format = *description->lpwfxFormat;
    made->memory.assign(description->dwBufferBytes, made->format.wBitsPerSample == 8 ? Silence8 : Silence16);
    *buffer = gBuffers.Add(std::move(made));
    return DS_OK;
}

// The last reference frees the device's buffers and notification interfaces whatever their own
// counts say, so the program's handles to them end here too.
uint32_t IDirectSound_Release(LPDIRECTSOUND deviceHandle) {
    TraceCall("IDirectSound_Release");
    uint32_t left = 0;
    {
        Held hold;
        IDirectSound* directSound = gDevices.Find(deviceHandle);
        if (!directSound) return 0;
        left = --directSound->references;
        if (left) return left;
        // The device takes its buffers with it.
        gBuffers.ForEach([&](IDirectSoundBuffer*, IDirectSoundBuffer& b) {
            // All the buffers are stopped before any is freed, so those that were playing still
            // signal their stop events.
            if (b.owner == directSound) StopBuffer(b);
        });
        // Must run before the buffers are freed, because the test reads the owner through each
        // interface's buffer.
        gNotifies.FreeIf([&](const IDirectSoundNotify& n) { return n.buffer->owner == directSound; });
        gBuffers.FreeIf([&](const IDirectSoundBuffer& b) { return b.owner == directSound; });
        gDevices.Free(deviceHandle);
    }
    if (--gDeviceObjects == 0) CloseSoundDevice();
    return 0;
}

HRESULT IDirectSoundBuffer_SetFormat(LPDIRECTSOUNDBUFFER bufferHandle, const WAVEFORMATEX* format) {
    TraceCall("IDirectSoundBuffer_SetFormat");
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    if (!buffer->primary) return DSERR_INVALIDCALL;
    if (buffer->owner->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    if (!format) return DSERR_INVALIDPARAM;  // as the Windows backend answers
    if (CallFails(FaultStep::SetFormat)) return E_FAIL;
    if (!ValidFormat(format)) return DSERR_BADFORMAT;
    buffer->format = *format;
    return DS_OK;
}

// A buffer has at most one notification interface. The first query makes it and takes a reference
// on the buffer; later ones return the same handle and raise only the interface's own count.
HRESULT IDirectSoundBuffer_QueryInterface(LPDIRECTSOUNDBUFFER bufferHandle, const GUID& interfaceId,
                                          void** object) {
    TraceCall("IDirectSoundBuffer_QueryInterface");
    Held hold;
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    if (std::memcmp(&interfaceId, &IID_IDirectSoundNotify, sizeof(GUID)) != 0) return E_NOINTERFACE;
    // The capability is fixed by the flags given when the buffer was made.
    if (!(buffer->flags & DSBCAPS_CTRLPOSITIONNOTIFY) || buffer->primary) return E_NOINTERFACE;
    if (CallFails(FaultStep::QueryInterfaceNotify)) return E_NOINTERFACE;
    IDirectSoundNotify* made = buffer->notify;
    if (made) {
        ++made->references;
        *object = gNotifies.HandleOf(made);
        return DS_OK;
    }
    auto fresh = std::make_unique<IDirectSoundNotify>();
    fresh->buffer = buffer;
    buffer->notify = fresh.get();
    *object = gNotifies.Add(std::move(fresh));
    ++buffer->references;  // the interface keeps its buffer until its own last Release
    return DS_OK;
}

HRESULT IDirectSoundBuffer_GetStatus(LPDIRECTSOUNDBUFFER bufferHandle, DWORD* status) {
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer || !status) return DSERR_INVALIDPARAM;
    *status = 0;
    // looping keeps its value from the last Play, so it is reported only while the buffer plays.
    if (buffer->playing) *status |= DSBSTATUS_PLAYING | (buffer->looping ? DSBSTATUS_LOOPING : 0);
    if (buffer->lost) *status |= DSBSTATUS_BUFFERLOST;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Restore(LPDIRECTSOUNDBUFFER bufferHandle) {
    TraceCall("IDirectSoundBuffer_Restore");
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    if (CallFails(FaultStep::SoundRestore)) return DSERR_BUFFERLOST;
    // Only the mark is cleared: the memory keeps its bytes, and a buffer that was playing when
    // lost stays stopped until Play.
    buffer->lost = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Lock(LPDIRECTSOUNDBUFFER bufferHandle, DWORD offset, DWORD bytes, void** first,
                                DWORD* firstBytes, void** second, DWORD* secondBytes, DWORD flags) {
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer || !first || !firstBytes) return DSERR_INVALIDPARAM;
    if (buffer->primary) return DSERR_PRIOLEVELNEEDED;  // writing the primary needs DSSCL_WRITEPRIMARY
    if (CallFails(FaultStep::SoundLock) || buffer->lost) return DSERR_BUFFERLOST;
    const DWORD size = DWORD(buffer->memory.size());
    // The caller's offset is ignored in this case; the play position serves as the write cursor.
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = PlayPosition(*buffer);
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // The first part runs to the end of the memory at most and the rest starts again at its
    // beginning. With size 1000, offset 800 and 300 bytes, the parts are 200 bytes at 800 and 100
    // at 0.
    const DWORD firstRun = std::min(bytes, size - offset);
    if (bytes > firstRun && (!second || !secondBytes)) return DSERR_INVALIDPARAM;  // wraps, nowhere to say so
    *first = buffer->memory.data() + offset;
    *firstBytes = firstRun;
    if (second) *second = bytes > firstRun ? buffer->memory.data() : nullptr;
    if (secondBytes) *secondBytes = bytes - firstRun;
    // Locks are counted, not remembered by range, so several may be open at once.
    ++buffer->locks;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Unlock(LPDIRECTSOUNDBUFFER bufferHandle, void* first, DWORD firstBytes, void* second,
                                  DWORD secondBytes) {
    // Taking the sound lock orders the bytes written since Lock before the
    // sink's next take.
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer || !buffer->locks) return DSERR_INVALIDCALL;
    const uint8_t* begin = buffer->memory.data();
    const uint8_t* end = begin + buffer->memory.size();
    auto inside = [&](void* part, DWORD n) {
        const uint8_t* p = static_cast<const uint8_t*>(part);
        // The pointer is compared with the end before the subtraction, so the remaining length
        // cannot be negative. A null part is accepted only with 0 bytes, as Lock returns it when
        // nothing wraps.
        return !part ? n == 0 : (p >= begin && p <= end && n <= size_t(end - p));
    };
    // A refused Unlock leaves the lock counted, so the caller can repeat it with the right
    // pointers. The parts need only lie within the memory; they are not matched with what Lock
    // gave.
    if (!first || !inside(first, firstBytes) || !inside(second, secondBytes)) return DSERR_INVALIDPARAM;
    --buffer->locks;
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Play(LPDIRECTSOUNDBUFFER bufferHandle, DWORD reserved, DWORD priority, DWORD flags) {
    TraceCall("IDirectSoundBuffer_Play %u %u %u", reserved, priority, flags);
    {
        Held hold;
        IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
        // A priority is for buffers made with DSBCAPS_LOCDEFER, which are not offered.
        if (!buffer || reserved || priority) return DSERR_INVALIDPARAM;
        // The primary buffer plays only looping; with no memory of its own
        // here, there is nothing more to start.
        if (buffer->primary) return (flags & DSBPLAY_LOOPING) ? DS_OK : DSERR_INVALIDPARAM;
        if (CallFails(FaultStep::Play)) return E_FAIL;
        if (buffer->lost) return DSERR_BUFFERLOST;
        buffer->looping = (flags & DSBPLAY_LOOPING) != 0;
        if (buffer->playing) return DS_OK;
        SinkPlayStarted(*buffer);
        buffer->playing = true;
        buffer->taken = 0;
        buffer->mixPhase = 0;
        buffer->held[0] = buffer->held[1] = 0;
        for (const DSBPOSITIONNOTIFY& n : buffer->notifications) {
            if (n.dwOffset == buffer->position) SetEvent(n.hEventNotify);
        }
    }
    SinkStarted();
    return DS_OK;
}

HRESULT IDirectSoundBuffer_Stop(LPDIRECTSOUNDBUFFER bufferHandle) {
    TraceCall("IDirectSoundBuffer_Stop");
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return DSERR_INVALIDPARAM;
    // The primary buffer is never marked as playing here, so stopping it succeeds without doing
    // anything.
    if (!buffer->primary) StopBuffer(*buffer);
    return DS_OK;
}

uint32_t IDirectSoundBuffer_Release(LPDIRECTSOUNDBUFFER bufferHandle) {
    TraceCall("IDirectSoundBuffer_Release");
    Held hold;
    IDirectSoundBuffer* buffer = gBuffers.Find(bufferHandle);
    if (!buffer) return 0;
    // While a notification interface exists it holds one reference: with a count of 2, the
    // program's Release returns 1 and the buffer lives on, still playing if it was.
    const uint32_t left = --buffer->references;
    if (!left) ReleaseBuffer(*buffer);
    return left;
}

HRESULT IDirectSoundNotify_SetNotificationPositions(LPDIRECTSOUNDNOTIFY notifyHandle, DWORD count,
                                                    const DSBPOSITIONNOTIFY* positions) {
    TraceCall("IDirectSoundNotify_SetNotificationPositions %u", count);
    Held hold;
    IDirectSoundNotify* notify = gNotifies.Find(notifyHandle);
    if (!notify) return DSERR_INVALIDPARAM;
    IDirectSoundBuffer& b = *notify->buffer;
    if (b.playing) return DSERR_INVALIDCALL;
    if (count > MaxNotificationPositions || (count && !positions)) return DSERR_INVALIDPARAM;
    if (CallFails(FaultStep::SetNotificationPositions)) return E_FAIL;
    for (DWORD i = 0; i < count; ++i) {
        const DWORD offset = positions[i].dwOffset;
        if (offset != DSBPN_OFFSETSTOP && offset >= b.memory.size()) return DSERR_INVALIDPARAM;
        if (!IsEventHandle(positions[i].hEventNotify)) return DSERR_INVALIDPARAM;
    }
    b.notifications.assign(positions, positions + count);
    return DS_OK;
}

uint32_t IDirectSoundNotify_Release(LPDIRECTSOUNDNOTIFY notifyHandle) {
    TraceCall("IDirectSoundNotify_Release");
    Held hold;
    IDirectSoundNotify* notify = gNotifies.Find(notifyHandle);
    if (!notify) return 0;
    const uint32_t left = --notify->references;
    if (!left) {
        // Kept in a local, because the interface is freed before the buffer's count is lowered.
        IDirectSoundBuffer* b = notify->buffer;
        // Cleared so that ReleaseBuffer does not free the interface again and a later query makes
        // a new one. The buffer's notification list is untouched, so its events are still
        // signalled while the buffer lives.
        b->notify = nullptr;
        gNotifies.Free(notifyHandle);
        if (--b->references == 0) ReleaseBuffer(*b);
    }
    return left;
}

}  // namespace plat
