// The hooks of a sound sink that takes whole blocks of the mix when it comes
// for them (SDL's audio callback, the page's pump): it needs no word before a
// buffer starts playing or stops.
#include "platform/emulation/sound.h"

namespace emulation {

void SinkPlayStarted(plat::IDirectSoundBuffer&) {}
void SinkCatchUp(plat::IDirectSoundBuffer&) {}

}  // namespace emulation
