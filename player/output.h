// The sound output: the device, the two-half stream buffer and its events.
// LoadModule opens it between parsing the song and the instruments;
// FreeModule closes it before the loader's blocks are released.
#pragma once

#include <cstdint>

#include "player/records.h"

// Opens the output for the loaded song's MixRate and the LoadModule options;
// sets HighPriority, OutputStereo and Output16 in PlayerFlags. Returns
// PlayerOk, NoSoundDevice, NoSoundEvent or NoNotifyInterface; a failure
// leaves nothing open.
PlayerResult OpenSoundOutput(plat::HWND window, uint32_t options);
// Releases whatever of the output exists. A failed load undoes in reverse
// order of making (events before the buffers); FreeModule releases the
// objects first and closes the events last.
void CloseSoundOutput(bool eventsLast);

extern uint32_t HalfSize;  // bytes in one half of the stream buffer
