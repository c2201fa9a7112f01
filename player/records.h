// The player's own records: what the loader makes from an XM image and what
// the sequencer, the effect commands and the mixer work on while playing.
// Internal to player/ (and to the tools and tests that look inside it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/player.h"

// ------------------------------------------------------------ arithmetic
// Signed division rounding towards minus infinity, for divisors above 0.
inline int32_t FloorDiv(int32_t value, int32_t divisor) {
    int32_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0) --quotient;
    return quotient;
}
inline int64_t FloorDiv64(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0) --quotient;
    return quotient;
}
// Arithmetic right shift: rounds towards minus infinity. The compilers we
// build with shift signed values arithmetically (C++20 requires it); the
// check below stops a build where that does not hold.
static_assert((-3 >> 1) == -2 && (int64_t{-1} >> 40) == -1, "signed right shifts must be arithmetic");
inline int64_t ShiftRightFloor(int64_t value, int bits) { return value >> bits; }
inline int32_t ShiftRightFloor32(int32_t value, int bits) { return value >> bits; }

// ------------------------------------------------------------ pattern cells
// cellFlags bits.
constexpr uint8_t HasNote = 0x01;
constexpr uint8_t Trigger = 0x02;  // the note starts a voice
constexpr uint8_t HasVolume = 0x04;
constexpr uint8_t HasVolumeCommand = 0x08;
constexpr uint8_t HasEffect = 0x10;

constexpr uint8_t KeyOffNote = 96;
constexpr uint8_t NoInstrument = 0xFF;
constexpr uint8_t DefaultVolume = 0xFF;  // cell volume: the sample's own
constexpr uint8_t NoCommand = 0xFF;      // remap result: dropped

// One channel in one row, unpacked. A field whose flag is clear means nothing.
struct PatternCell {
    uint8_t cellFlags;
    uint8_t note;           // 0..95, or 96 key-off
    uint8_t instrument;     // 0..254, or 0xFF none
    uint8_t volume;         // 0..64, or 0xFF the sample's default
    uint8_t volumeCommand;  // internal command number
    uint8_t volumeParam;    // already shifted by the volume-column remap
    uint8_t effect;         // internal command number
    uint8_t effectParam;
};
static_assert(sizeof(PatternCell) == 8, "cells are unpacked to a fixed 8-byte stride");

// Internal command numbers (the index into the effect tables).
namespace Command {
constexpr uint8_t Arpeggio = 0;
constexpr uint8_t PortaUp = 1;
constexpr uint8_t PortaDown = 2;
constexpr uint8_t TonePorta = 3;
constexpr uint8_t Vibrato = 4;
constexpr uint8_t TonePortaVolumeSlide = 5;
constexpr uint8_t VibratoVolumeSlide = 6;
constexpr uint8_t Tremolo = 7;
constexpr uint8_t SetPanning = 8;
constexpr uint8_t SampleOffset = 9;
constexpr uint8_t VolumeSlide = 10;
constexpr uint8_t SetVolume = 12;
constexpr uint8_t PatternBreak = 13;
constexpr uint8_t SetSpeed = 14;
constexpr uint8_t SetGlobalVolume = 15;
constexpr uint8_t ExtraFinePorta = 21;
constexpr uint8_t FinePortaUp = 22;
constexpr uint8_t FinePortaDown = 23;
constexpr uint8_t FineVolumeUp = 31;
constexpr uint8_t FineVolumeDown = 32;
constexpr uint8_t NoteDelay = 34;
constexpr int Count = 35;
}  // namespace Command

// ------------------------------------------------------------ instruments
constexpr int EnvelopeTableSize = 325;  // positions 0..324
constexpr uint16_t NoEnvelopePoint = 0xFFFF;
constexpr uint8_t VolumeEnvelopeOn = 0x01;
constexpr uint8_t PanningEnvelopeOn = 0x02;
constexpr int KeymapSize = 96;
constexpr uint8_t NoSample = 0xFF;

struct InstrumentRecord {
    uint8_t envelopeFlags;  // VolumeEnvelopeOn, PanningEnvelopeOn
    uint16_t volLoopStart;  // position, ticks (only written with a loop)
    uint16_t volLoopEnd;    // loop-end position + 1, or 0xFFFF
    uint16_t volSustain;    // position, or 0xFFFF
    uint16_t volLength;     // last position + 1, 1..325
    uint8_t volTable[EnvelopeTableSize];  // 0..64 per position
    uint16_t panLoopStart, panLoopEnd, panSustain, panLength;
    uint8_t panTable[EnvelopeTableSize];  // 0..64, 32 centre
    uint8_t vibratoDepth;
    uint8_t vibratoRate;
    uint8_t vibratoSweep;                  // ticks
    uint32_t fadeout;                      // per tick, of 32768
    const int32_t* vibratoWaveform;        // a WaveformTable row
    uint8_t Keymap[KeymapSize];            // note -> SampleRecord index, 0xFF none
};

// ------------------------------------------------------------ samples
constexpr uint8_t SampleLoops = 0x01;

struct SampleRecord {
    uint8_t sampleFlags;    // SampleLoops
    uint8_t defaultVolume;  // 0..64 (clamped)
    uint8_t defaultPanning; // 0..255
    int32_t pitchOffset;    // relative note x 128 + finetune, 1/128 semitone
    uint32_t loopLength;    // bytes of 16-bit data; 0 without loop
    const int16_t* end;     // one past the last playable frame; guard sample here
    const int16_t* start;   // first frame, or null: no data
};

// ------------------------------------------------------------ channels
// channelFlags bits.
constexpr uint8_t Active = 0x01;
constexpr uint8_t Released = 0x02;
constexpr uint8_t VolumeCommandTicks = 0x04;
constexpr uint8_t EffectCommandTicks = 0x08;

constexpr int MaxChannels = 32;
constexpr uint32_t FullFadeVolume = 32768;

// Positions and steps through a sample: whole frames, and a fraction of
// 2^FracBits per frame.
constexpr int FracBits = 32;

// What mixing reads and moves of a channel: the render tool's threads mix
// copies of it.
struct Voice {
    const SampleRecord* sample;
    const int16_t* position;   // next frame the mixer reads
    uint32_t positionFrac;     // 1/2^FracBits frame
    uint32_t leftGain;         // final volume x Amplification; mono uses this one
    uint32_t rightGain;
    uint32_t stepInt;          // whole frames per output frame
    uint32_t stepFrac;         // 1/2^FracBits frame
};

struct Channel : Voice {
    const InstrumentRecord* instrument;
    int32_t pitch;             // FrequencyTable units (128 per semitone)
    int32_t effectPitch;       // arpeggio / vibrato offset, 0 at each row tick
    int32_t autoVibratoPitch;
    uint32_t fadeVolume;       // 0..32768
    const PatternCell* delayedCell;
    uint16_t volEnvPos;        // ticks
    uint16_t panEnvPos;        // ticks
    uint8_t volumeCommand, volumeParam;
    uint8_t effect, effectParam;
    uint8_t instrumentNumber;
    uint8_t note;              // 0..95, 96 after key-off
    uint8_t volume;            // 0..64
    uint8_t envVolume;         // 0..64
    int8_t tremoloVolume;      // -59..60, 0 at each row tick
    uint8_t panning;           // 0..255
    uint8_t envPanning;        // 0..64, 32 centre
    uint8_t autoVibratoPos;    // 0..255
    uint8_t autoVibratoRamp;   // 1/256 of full depth
    uint8_t autoVibratoSweepLeft;
    uint8_t autoVibratoRampRest;
    uint8_t channelFlags;
    uint8_t arpeggioPhase;
    uint8_t portaUpMemory;
    uint8_t portaDownMemory;
    uint8_t tonePortaMemory;
    uint8_t vibratoMemory;
    uint8_t vibratoPos;
    uint8_t vibratoWaveNumber;
    uint8_t tremoloMemory;
    uint8_t tremoloPos;
    uint8_t tremoloWaveNumber;
    uint8_t sampleOffsetMemory;
    uint8_t volumeSlideMemory;
    uint8_t finePortaUpMemory;
    uint8_t finePortaDownMemory;
    uint8_t extraFinePortaUpMemory;
    uint8_t extraFinePortaDownMemory;
    uint8_t noteDelayCount;
    uint16_t stepIndex;        // the FrequencyTable index stepInt/stepFrac come from, plus 1; 0 none yet
};

extern Channel Channels[MaxChannels];

// ------------------------------------------------------------ song values
// Read from the module by the loader; the sequencer changes Speed and
// GlobalVolume while playing. Every load starts from these values (Song = {}).
struct SongValues {
    // Held in 16 bits so that a 256-entry order list plays as such.
    uint16_t SongLength = 0;       // 1..256
    uint8_t RestartPosition = 0;   // below SongLength
    uint32_t ChannelCount = 0;     // 1..32
    uint8_t Speed = 0;             // ticks per row; 0 plays 256
    uint8_t Bpm = 0;               // 1..255
    uint32_t MixRate = 0;          // Hz
    uint32_t Amplification = 0;
    uint32_t SamplesPerTick = 0;   // frames, at least 1
    uint8_t GlobalVolume = 64;     // 0..64; a song starts at full volume
};
extern SongValues Song;

extern const PatternCell* OrderPatterns[256];
extern uint8_t OrderRows[256];      // 0 stands for 256

extern uint32_t InstrumentCount;    // records in the instrument block, 0..255
extern InstrumentRecord* Instruments;
extern uint32_t SampleCount;        // records in the sample block, 0..255
extern SampleRecord* Samples;
extern int32_t* MixAccumulator;     // SamplesPerTick frames (x2 stereo)

// ------------------------------------------------------------ sequencer state
extern uint8_t OrderPosition;
extern const PatternCell* RowPointer;
extern uint8_t TickCounter;
extern uint8_t RowsLeft;
extern bool PatternBreakDone;
extern uint32_t TickSamplesLeft;

// ------------------------------------------------------------ tables
constexpr int FrequencyTableSize = 15488;
constexpr int WaveformLength = 256;
constexpr int WaveformRows = 4;
extern uint32_t FrequencyTable[FrequencyTableSize];
extern int32_t WaveformTable[WaveformRows * WaveformLength];

// ------------------------------------------------------------ stages
void PlayerTick();
// Called after every PlayerTick when set (the render tool's trace).
extern void (*TickObserver)();
void ProcessCellNote(Channel& channel, const PatternCell* cell);
void AdvanceEnvelopes(Channel& channel);
void UpdateMixValues(Channel& channel);
void StartCommands(Channel& channel, const PatternCell* cell);
void RunTickCommand(Channel& channel, uint8_t command, uint8_t param);
bool CommandHasTicks(uint8_t command);
void RowStartPatternBreak(uint8_t row);
void RowStartSetSpeed(uint8_t speed);
void RowStartSetGlobalVolume(uint8_t volume);

// The output format the module was loaded for: Output16 and OutputStereo.
// The player thread reads this copy, never PlayerFlags, whose Playing bit
// the main thread changes while the thread runs. Written only while no
// player thread exists.
extern uint8_t StreamKind;

// Mixes frames of output into out in the stream's format (StreamKind),
// running PlayerTick every SamplesPerTick frames; adds what it converts to
// levels when given (the render tool's clip watch).
struct MixLevels;
void MixFrames(uint8_t* out, uint32_t frames, MixLevels* levels = nullptr);

// Sets the sequencer and channels to their start state (playback start).
void ResetPlaybackState();
// The start of playback without the player thread: start state, the first
// tick, and the tick length.
void BeginRender();
