// Mixing a render on several threads. The calling thread runs the sequencer
// as Mix does, but only moves the voices on; it records a copy of the voices
// before each chunk. Worker threads mix the recorded blocks, each with its
// own accumulator, and so does the calling thread while it waits for the
// next block; the blocks come back in order: the bytes are those of Mix,
// for any number of threads.
#pragma once

#include <cstdint>

struct MixLevels;

namespace render {

constexpr uint32_t MaxMixThreads = 64;
// The default: the CPUs this process may run on, at most this many.
constexpr uint32_t DefaultMixThreadsCap = 8;

// The CPUs this process may run on (its affinity), at least 1.
uint32_t UsableCpus();

// After Begin: threads threads (2 or more: this one and workers) mix the
// next frames of the song; levels, if given, takes in the levels of every
// block handed out. False when no worker could be started (nothing is left
// running); the caller mixes on its own then. Memory is taken here, once.
bool StartMixThreads(uint32_t threads, uint64_t frames, MixLevels* levels);
// The next block of output in order (frames set, at most 65536), valid
// until the next call; null after the last.
const uint8_t* NextMixedBlock(uint32_t& frames);
// The workers ended and joined, their memory freed; before End.
void StopMixThreads();

}  // namespace render
