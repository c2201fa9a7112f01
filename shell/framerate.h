// The frame rate, measured once a second from the presented frames; it sets
// the pacing interval and the status line's rate digits.
#pragma once

#include <cstdint>

extern uint32_t FrameCounter;   // intro frames since the last rate measurement
extern uint32_t FrameInterval;  // least milliseconds between two intro frames

// Called on every presentation; acts once a second has passed since the last
// measurement.
void MeasureFrameRate();
