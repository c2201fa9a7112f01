// What the headless backend's files share among themselves. Not for the
// program; tests and the executable use headless.h.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace headless {

extern Config gConfig;

// ---- clock.cpp
uint64_t NextVerticalBlank(uint64_t afterMicros);
uint64_t VerticalBlankPeriodMicros(uint64_t frames);  // length of so many refreshes
void AdvanceTo(uint64_t micros);                       // no-op when not later than now
void ResetClock();

// ---- kernel.cpp
bool IsCreatedThread();
void WaitQuiescent();                      // every created thread blocked or ended
bool NextThreadDeadline(uint64_t* micros);  // earliest time-out of a blocked created thread
void NotifyTimeMoved();
void ResetKernel();

// ---- window.cpp
void DeliverDueScript();  // queues the events of frame FramesPresented() + 1
void ResetWindows();

// ---- sound.cpp
bool NextSoundEvent(uint64_t* micros);
void SoundAdvance(uint64_t nowMicros);  // play positions up to now: the sound hook, notifications
// The script's lose:sound:fill: the next advance that signals a notification
// loses the sound buffers before it lets go of the sound lock, so the thread
// the notification wakes finds them lost when it comes to fill.
void LoseSoundAtNextNotification();
void ResetSound();

// ---- display.cpp
void HandFrame(uint32_t frameNumber);  // the picture of the last Unlock to the frame hook
void ResetPicture();

// ---- faults.cpp (and emulation::CallFails: counts the call; true when a
// --fail rule hits it)
void ResetFaults();

}  // namespace headless
