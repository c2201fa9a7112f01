// Facts about a score as it plays: loop length, notes and effects used.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/compose/score.h"

namespace compose {

struct SongFacts {
    uint64_t loopTicks = 0;      // ticks of one pass, from order position 0 until a position comes again
    uint64_t loopRows = 0;
    double loopSeconds = 0;      // at the intro's 44100 Hz
    std::set<int> notes;          // XM notes 1..96 that start voices
    std::set<std::string> effects;  // effect and volume-column command names, as written in the score
};

// The notes and effects from the score's cells; the loop from the module's
// image as the player walks it (rows, pattern breaks, speeds). False with a
// message when the player refuses the image.
bool Survey(const Score& score, const std::vector<uint8_t>& image, SongFacts& facts, std::string& error);

}  // namespace compose
