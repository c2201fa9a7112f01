// The frame-rate measurement behind the frame pacing and the status line.
#include "shell/framerate.h"

#include "platform/platform.h"
#include "shell/decimal.h"

uint32_t FrameCounter = 0;
uint32_t FrameInterval = 0;

namespace {

// The measured rate is divided by this to get the least frame interval, so
// frames are only held back when presentation runs far above the refresh.
constexpr uint32_t TargetRate = 60;
constexpr uint32_t MeasurePeriod = 1000;  // milliseconds between measurements

// A timeGetTime millisecond; the difference is unsigned 32-bit, so the
// clock's wrap-around is harmless.
uint32_t LastMeasureTime = 0;

}  // namespace

void MeasureFrameRate() {
    plat::DWORD now = plat::timeGetTime();
    uint32_t elapsed = now - LastMeasureTime;
    if (elapsed < MeasurePeriod) return;
    LastMeasureTime = now;
    uint32_t rate = static_cast<uint32_t>(static_cast<uint64_t>(FrameCounter) * 1000u / elapsed);
    FrameInterval = rate >= TargetRate ? rate / TargetRate : 0;
    FormatDecimal10(rate + 1);  // the status line shows the last three digits
    FrameCounter = 0;
}
