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

// Results of LoadModule and StartPlayback: one range for the whole player.
enum PlayerResult : uint32_t {
    PlayerOk = 0,
    NothingToStart = 1,     // StartPlayback: no module with sound output, or already playing
    NoPlayerThread = 2,     // StartPlayback: the thread could not be made
    PlayRefused = 3,        // StartPlayback: the stream buffer did not play
    OutOfMemory = 4,        // a GlobalAlloc failed
    NotAnXmImage = 5,       // the ID text or the 0x1A byte is missing
    NoSoundDevice = 6,      // the device, its co-operative level or the stream buffer
    NoSoundEvent = 7,       // a notification event
    NoNotifyInterface = 8,  // the stream buffer's notification interface
    UnplayableModule = 9,   // a module the records cannot hold
};

// Frequency and waveform tables; once, before the first StartPlayback.
void BuildPitchTables();

// Loads an XM image of imageSize bytes (every read is bounded by it) and
// opens the sound output. nameBuffer, if not null, receives the module name
// (21 bytes). Returns PlayerOk, OutOfMemory, NotAnXmImage, one of the three
// sound output results, or UnplayableModule.
// Without KeepImage the image is handed to GlobalFree before returning.
PlayerResult LoadModule(const uint8_t* image, size_t imageSize, char* nameBuffer, plat::HWND window,
                        uint32_t mixRate, uint32_t options, uint32_t amplification);
// Why the last LoadModule failed, in words (static text; empty after success).
const char* LoadModuleError();

// What the last load (LoadModule or a parse) passed over without refusing the module: pattern
// cells whose commands the player does not play, and data that the image
// cuts short (read as silence and empty cells).
struct LoadReport {
    uint32_t droppedEffectCells[50] = {};  // XM effect 0x00..0x21, then 0x22 + x for Ex
    uint32_t droppedVolumeCells[10] = {};  // volume column (byte - 0x60) / 16
    uint32_t unknownEffectCells = 0;       // effect numbers above 0x21
    uint32_t patternsCutShort = 0;         // packed data past the end of the image
    uint32_t instrumentsCutShort = 0;      // headers past the end of the image
    uint32_t samplesCutShort = 0;          // sample data past the end of the image
};
extern LoadReport LastLoadReport;

// PlayerOk, NothingToStart, NoPlayerThread or PlayRefused.
PlayerResult StartPlayback();
void StopPlayback();
void FreeModule();
