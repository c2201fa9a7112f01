// The module player as its callers see it: tables, loading, playback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// PlayerFlags bits. Starts as NotLoaded alone; changed on the main thread.
constexpr uint8_t NotLoaded = 0x01;
constexpr uint8_t Playing = 0x04;
constexpr uint8_t Output16 = 0x08;
constexpr uint8_t OutputStereo = 0x10;
constexpr uint8_t HighPriority = 0x80;
extern uint8_t PlayerFlags;

// LoadModule options.
constexpr uint32_t StereoOutput = 0x01;
constexpr uint32_t SixteenBitOutput = 0x02;
constexpr uint32_t LongBuffer = 0x04;
constexpr uint32_t HighPriorityThread = 0x10;
constexpr uint32_t KeepImage = 0x20;

// Frequency and waveform tables; once, before the first StartPlayback.
void BuildPitchTables();

// Loads an XM image of imageSize bytes (every read is bounded by it) and
// opens the sound output. nameBuffer, if not null, receives the module name
// (21 bytes). Returns 0, or 4 (out of memory), 5 (not an XM image),
// 6/7/8 (sound output), 9 (a module the records cannot hold).
// Without KeepImage the image is handed to GlobalFree before returning.
uint32_t LoadModule(const uint8_t* image, size_t imageSize, char* nameBuffer, plat::HWND window,
                    uint32_t mixRate, uint32_t options, uint32_t amplification);
// Why the last LoadModule failed, in words (static text; empty after success).
const char* LoadModuleError();

// 0 playing; 1 no module or already playing; 2 thread; 3 Play failed.
uint32_t StartPlayback();
void StopPlayback();
void FreeModule();
