// What the render tool, the tests and the benchmarks need from inside the
// player: the start of playback and the mixer, driven on the calling thread
// without the player thread or the stream buffer playing.
#pragma once

#include "player/records.h"

// The start of StartPlayback without the thread: start state, the first
// tick, and the tick length.
void BeginRender();
