// Fault injection: named platform steps that --fail makes fail.
#include <atomic>
#include <string>
#include <vector>

#include "platform/emulation/faults.h"
#include "platform/headless/backend.h"

namespace headless {
namespace {

// In FaultStep order. The dotted names say which of several calls of one
// function is meant (CreateSoundBuffer.primary and .stream); CreateEvent.K
// and GlobalAlloc.N are spelt out by the option parser.
const std::vector<std::string> gNames = {
    "DirectDrawCreate",          // DirectDrawCreate
    "SetCooperativeLevel",       // IDirectDraw_SetCooperativeLevel
    "SetDisplayMode",            // IDirectDraw_SetDisplayMode, every mode
    "CreateSurface",             // IDirectDraw_CreateSurface
    "CreatePalette",             // IDirectDraw_CreatePalette
    "SetPalette",                // IDirectDrawSurface_SetPalette
    "Surface.Lock",              // IDirectDrawSurface_Lock
    "Surface.Restore",           // IDirectDrawSurface_Restore
    "DirectSoundCreate",         // DirectSoundCreate
    "DirectSound.SetCooperativeLevel",
    "CreateSoundBuffer.primary",  // a buffer with DSBCAPS_PRIMARYBUFFER
    "SetFormat",                 // IDirectSoundBuffer_SetFormat
    "CreateSoundBuffer.stream",  // any secondary buffer
    "CreateEvent",               // CreateEventA (CreateEvent.K: call K from 0)
    "QueryInterface.notify",     // IDirectSoundBuffer_QueryInterface for the notify interface
    "SetNotificationPositions",
    "CreateThread",
    "Play",                      // IDirectSoundBuffer_Play
    "SoundBuffer.Lock",
    "SoundBuffer.Restore",
    "GlobalAlloc",               // GlobalAlloc (GlobalAlloc.N: call N from 1)
};
static_assert(static_cast<size_t>(emulation::FaultStep::Count) == 21, "one name per step");

std::atomic<uint32_t> gCalls[static_cast<size_t>(emulation::FaultStep::Count)];

}  // namespace

const std::vector<std::string>& FaultStepNames() { return gNames; }

void ResetFaults() {
    for (std::atomic<uint32_t>& calls : gCalls) calls = 0;
}

}  // namespace headless

bool emulation::CallFails(FaultStep step) {
    const uint32_t index = static_cast<uint32_t>(step);
    const uint32_t call = ++headless::gCalls[index];
    for (const headless::FailRule& rule : headless::gConfig.failures) {
        if (rule.step == index && (rule.call == 0 || rule.call == call)) return true;
    }
    return false;
}
