// The one trace hook of the shared rules (the display, the window manager,
// DirectSound and the kernel): one line per notable call, as the headless
// backend hands it on (vexmoor-headless --trace writes it); a backend
// without a trace takes defaults/host_clock.cpp, where it does nothing.
#pragma once

namespace emulation {

void TraceCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace emulation
