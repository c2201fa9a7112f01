// What the render tool, the tests and the benchmarks need from inside the
// player: a module parsed without the sound output, the start of playback
// and the mixer, driven on the calling thread without the player thread.
#pragma once

#include "player/loader.h"
#include "player/records.h"

struct MixLevels;

// The mixer in pieces, for mixing on several threads: the sequencer runs on
// one thread and moves the voices on without mixing them (SkipChunk), and
// the copies of the voices (the Voice part of each active channel) taken
// before each chunk are mixed elsewhere (MixCopies), to the same bytes as
// MixFrames. ReadyMixer chooses the mix path first, before any other
// thread mixes.
void ReadyMixer();

// One chunk of the song, as MixFrames takes it: up to frames frames (at
// least 1), to the end of the tick at most, then the tick if it ended. The
// active voices as they stood before it are copied to copies (room for
// ChannelCount), copied of them, and moved on as mixing moves them; nothing
// is mixed. Returns the chunk's frames.
uint32_t SkipChunk(uint32_t frames, Voice* copies, uint32_t& copied);
// Mixes chunk frames (at most SamplesPerTick) of count voice copies (at
// most MaxChannels, as SkipChunk takes them) in channel order into
// accumulator (room for a tick) and converts them to the stream's format at
// out, adding what it converts to levels when given; returns the end of
// what it wrote.
uint8_t* MixCopies(const Voice* voices, uint32_t count, uint32_t chunk, int32_t* accumulator, uint8_t* out,
                   MixLevels* levels);
