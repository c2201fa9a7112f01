// The calls a fault rule can make fail (the headless --fail STEP), one list
// for the display, DirectSound and the kernel, so a backend with fault rules
// has one hook and one table of names for them.
#pragma once

#include <cstdint>

namespace emulation {

enum class FaultStep : uint32_t {
    DirectDrawCreate, SetCooperativeLevel, SetDisplayMode, CreateSurface, CreatePalette,
    SetPalette, SurfaceLock, SurfaceRestore,
    DirectSoundCreate, DirectSoundSetCooperativeLevel, CreateSoundBufferPrimary, SetFormat,
    CreateSoundBufferStream, CreateEvent, QueryInterfaceNotify, SetNotificationPositions,
    CreateThread, Play, SoundLock, SoundRestore, GlobalAlloc,
    Count
};

// True: the call fails as a fault rule asks. The backend's (headless); a
// backend without fault rules takes defaults/host_clock.cpp, where no call
// fails.
bool CallFails(FaultStep step);

}  // namespace emulation
