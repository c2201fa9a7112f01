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
void SoundAdvance(uint64_t nowMicros);  // play positions up to now: capture and notify
void ResetSound();

// ---- capture.cpp
void CaptureUnlockedFrame(const uint8_t* pixels, int32_t pitch, uint32_t width, uint32_t height,
                          const uint8_t* palette768);
void CaptureNoteFrame(uint32_t frameNumber);  // emits the last unlocked picture
void CaptureSoundBytes(const uint8_t* bytes, size_t count);
void CaptureSoundFormat(const plat::WAVEFORMATEX& format);
// Closes every capture; returns the first write error of any of them, as
// CaptureFailure does ("" when all went well).
std::string FinishCaptures();
void ResetCaptures();
// Whether every output file could be written, before any is opened.
bool CheckOutputs(std::string& error);
bool OpenCaptures(std::string& error);
// The first write error of a capture so far: "--raw: cannot write PATH: REASON".
std::string CaptureFailure();
bool CaptureFailed();  // whether there is one (no lock, no copy: checked every frame)

// ---- faults.cpp (and emulation::CallFails: counts the call; true when a
// --fail rule hits it)
void ResetFaults();

// ---- trace.cpp (and emulation::TraceCall, the lines of the trace)
void ResetTrace();
bool OpenTrace(std::string& error);
// Flushes; returns the first write error of the trace ("" when none).
std::string FlushTrace();
bool TraceFailed();  // whether there is one

}  // namespace headless
