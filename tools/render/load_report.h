// The loader's report in words: the commands a module uses that the player
// does not play, and the data that its file cuts short.
#pragma once

#include <string>

#include "player/player.h"

namespace render {

// "EC note cut (1234 cells), B position jump (2 cells)", most cells first;
// empty when nothing was dropped.
std::string DroppedCommandsText(const LoadReport& report);
// "3 patterns and 2 samples"; empty when the module is whole.
std::string CutShortText(const LoadReport& report);

}  // namespace render
