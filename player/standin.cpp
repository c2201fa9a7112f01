// Stand-in player until the module player is written: nothing loads.
#include "player/player.h"

uint8_t PlayerFlags = NotLoaded;

void BuildPitchTables() {}
uint32_t LoadModule(const uint8_t*, size_t, char*, plat::HWND, uint32_t, uint32_t, uint32_t) {
    return 5;
}
uint32_t StartPlayback() { return 1; }
void StopPlayback() {}
void FreeModule() {}
