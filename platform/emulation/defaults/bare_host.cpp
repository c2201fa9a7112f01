// The hooks of a backend with no native window to show or hide, no host
// record of a thread to forget, every priority Windows names taken, and its
// display always there to open and to take (headless, the page).
#include "platform/emulation/display.h"
#include "platform/emulation/kernel.h"
#include "platform/emulation/window_manager.h"

namespace emulation {

void WindowShown(plat::HWND, void*, bool) {}
void ForgetThread(KernelObject&) {}
bool ThreadPriorityTaken(KernelObject*, int32_t) { return true; }
bool DisplayOpened() { return true; }
bool DisplayTaken(plat::HWND) { return true; }

}  // namespace emulation
