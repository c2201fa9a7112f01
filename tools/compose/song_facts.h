// Facts about a score as it plays: loop length, notes and effects used.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "tools/compose/score.h"

namespace compose {

struct SongFacts {
    uint64_t loopTicks = 0;      // ticks from order position 0 until the song returns there
    uint64_t loopRows = 0;
    std::set<int> notes;          // XM notes 1..96 that start voices
    std::set<std::string> effects;  // effect and volume-column command names, as written in the score
};

// Walks the order list row by row, following pattern breaks and speed changes
// below 32, as the player does.
SongFacts Survey(const Score& score);

}  // namespace compose
