// The backend's record of notable calls (the headless --trace): the display
// and the window manager report each call here as they take it, in the
// program's order. Backends that keep no record define it empty.
#pragma once

namespace emulation {

void TraceCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace emulation
