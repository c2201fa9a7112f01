// What the render tool, the tests and the benchmarks need from inside the
// player: a module parsed without the sound output, the start of playback
// and the mixer, driven on the calling thread without the player thread.
#pragma once

#include "player/loader.h"
#include "player/records.h"
