// The hooks of a backend on the host's own clock, with neither a trace nor
// fault rules (SDL, the page): a poll costs nothing, the end of a wait needs
// no word, presented frames are not counted, and the primary surface's rows
// have no padding, its new memory 0.
#include "platform/emulation/display.h"
#include "platform/emulation/faults.h"
#include "platform/emulation/kernel.h"
#include "platform/emulation/trace.h"
#include "platform/emulation/window_manager.h"

namespace emulation {

bool CallFails(FaultStep) { return false; }
void TraceCall(const char*, ...) {}
void PolledNothing() {}
void WaitOver() {}
SurfaceLayout PrimaryLayout() { return SurfaceLayout{0, 0}; }

}  // namespace emulation

void plat::NoteFramePresented() {}
