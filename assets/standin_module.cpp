// Stand-in for the module image until the music is composed: not an XM
// image, so the player refuses it and the intro runs silent.
#include "assets/assets.h"

const uint8_t ModuleImage[] = {0};
const size_t ModuleImageSize = 0;
