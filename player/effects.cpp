// Effect commands: a row-start table and a per-tick table, both indexed by
// the internal command number the loader gave each command.
#include "player/records.h"

namespace {

using RowStartHandler = uint8_t (*)(Channel& channel, const PatternCell* cell, uint8_t command,
                                    uint8_t param);
using TickHandler = void (*)(Channel& channel, uint8_t param);

constexpr int32_t PortaUnit = 8;       // 1/16 semitone per parameter step
constexpr int32_t ExtraFineUnit = 2;   // 1/64 semitone
constexpr int32_t UnitsPerSemitone = 128;
constexpr uint8_t ArpeggioPhases = 3;
constexpr uint8_t MaxVolume = 64;

uint8_t High(uint8_t param) { return param >> 4; }
uint8_t Low(uint8_t param) { return param & 0x0F; }

// pitch is not clamped (the frequency look-up is); it wraps rather than
// overflowing if a slide runs for hours.
void MovePitch(Channel& channel, int32_t delta) {
    // Unsigned addition wraps, whereas signed overflow would be undefined.
    channel.pitch = static_cast<int32_t>(static_cast<uint32_t>(channel.pitch) + static_cast<uint32_t>(delta));
}

// --------------------------------------------------------- parameter memory
uint8_t TakeMemory(uint8_t& memory, uint8_t param) {
    // Zero means "repeat the last value". After a 5, a 0 returns 5 again; with nothing remembered
    // yet it stays 0.
    if (param == 0) param = memory;
    memory = param;
    return param;
}
// Each half is remembered separately: with 0x48 stored, 0x03 gives 0x43 and a following 0x50 gives
// 0x53.
uint8_t TakeNibbleMemory(uint8_t& memory, uint8_t param) {
    uint8_t high = (param & 0xF0) ? (param & 0xF0) : (memory & 0xF0);
    uint8_t low = (param & 0x0F) ? (param & 0x0F) : (memory & 0x0F);
    memory = static_cast<uint8_t>(high | low);
    return memory;
}
// Commands 1, 2 and 3 keep their memories in command order.
uint8_t Channel::* const PortaMemories[3] = {&Channel::portaUpMemory, &Channel::portaDownMemory,
                                             &Channel::tonePortaMemory};

// --------------------------------------------------------- row-start handlers
uint8_t RowNone(Channel&, const PatternCell*, uint8_t, uint8_t param) { return param; }

// Restarts the cycle on each row that carries the command. The first tick then counts down to
// phase 2, the high-nibble offset.
uint8_t RowArpeggio(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    channel.arpeggioPhase = ArpeggioPhases;
    return param;
}
// One handler serves three commands, and the command number picks the memory. The subtraction is
// valid only for the three consecutive portamento numbers, so no other table entry may use it.
uint8_t RowPortaMemory(Channel& channel, const PatternCell*, uint8_t command, uint8_t param) {
    return TakeMemory(channel.*PortaMemories[command - Command::PortaUp], param);
}
// Commands 5, 6 and 10 share this memory, so a zero in one of them repeats a slide set by another.
uint8_t RowVolumeSlideMemory(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    return TakeMemory(channel.volumeSlideMemory, param);
}
// The stored value also drives the vibrato half of command 6, which has no vibrato parameter of
// its own.
uint8_t RowVibratoMemory(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    return TakeNibbleMemory(channel.vibratoMemory, param);
}
uint8_t RowTremoloMemory(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    return TakeNibbleMemory(channel.tremoloMemory, param);
}
// Lasts until a successful trigger loads the sample's default panning or another command changes
// it.
uint8_t RowSetPanning(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    channel.panning = param;
    return param;
}
// The memory is updated even when the channel is inactive, so a later zero parameter still finds
// this offset.
uint8_t RowSampleOffset(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    param = TakeMemory(channel.sampleOffsetMemory, param);
    if (channel.channelFlags & Active) {
        const SampleRecord& sample = *channel.sample;
        // Each step is 256 sample positions: 0x10 gives 4096. The offset counts from the sample's
        // start, not from the current position, so the note must be triggered first.
        uint32_t offset = 256u * param;
        // An offset at or beyond the end leaves nothing to play, so the channel goes inactive and
        // its position is not moved.
        if (offset >= static_cast<uint32_t>(sample.end - sample.start))
            channel.channelFlags &= static_cast<uint8_t>(~Active);
        else
            channel.position = sample.start + offset;
    }
    return param;
}
uint8_t RowSetVolume(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    channel.volume = param > MaxVolume ? MaxVolume : param;
    return param;
}
// Works on the song rather than the channel, so the parameter is passed on and the channel stays
// unchanged.
uint8_t RowPatternBreak(Channel&, const PatternCell*, uint8_t, uint8_t param) {
    RowStartPatternBreak(param);
    return param;
}
uint8_t RowSetSpeed(Channel&, const PatternCell*, uint8_t, uint8_t param) {
    RowStartSetSpeed(param);
    return param;
}
uint8_t RowSetGlobalVolume(Channel&, const PatternCell*, uint8_t, uint8_t param) {
    RowStartSetGlobalVolume(param);
    return param;
}
// The high nibble selects the direction and the low one the amount: 0x13 raises the pitch by 3 x 2
// = 6 units. 0x10 and 0x20 repeat the remembered amount of their direction, and other high nibbles
// do nothing.
uint8_t RowExtraFinePorta(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    if (High(param) == 1)
        MovePitch(channel, ExtraFineUnit * TakeMemory(channel.extraFinePortaUpMemory, Low(param)));
    else if (High(param) == 2)
        MovePitch(channel, -ExtraFineUnit * TakeMemory(channel.extraFinePortaDownMemory, Low(param)));
    return param;
}
// Moves the pitch once per row, since this command has no per-tick handler. A parameter of 4 adds
// 32 units, a quarter of a semitone.
uint8_t RowFinePortaUp(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    MovePitch(channel, PortaUnit * TakeMemory(channel.finePortaUpMemory, param));
    return param;
}
// Keeps a memory apart from the upward slide, so a zero here repeats the last downward amount.
uint8_t RowFinePortaDown(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    MovePitch(channel, -PortaUnit * TakeMemory(channel.finePortaDownMemory, param));
    return param;
}
uint8_t RowFineVolumeUp(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    // The sum is formed in 32 bits so that the limit sees the true value: 60 + 10 becomes 64.
    // There is no memory, so a zero parameter changes nothing.
    int32_t volume = channel.volume + param;
    channel.volume = static_cast<uint8_t>(volume > MaxVolume ? MaxVolume : volume);
    return param;
}
uint8_t RowFineVolumeDown(Channel& channel, const PatternCell*, uint8_t, uint8_t param) {
    // The signed type lets the result go below zero before it is limited: 3 - 5 gives 0, where an
    // 8-bit value would have wrapped to 254.
    int32_t volume = channel.volume - param;
    channel.volume = static_cast<uint8_t>(volume < 0 ? 0 : volume);
    return param;
}
// Only a pointer to the cell is kept, so the cell must stay valid and unchanged until
// TickNoteDelay has used it.
uint8_t RowNoteDelay(Channel& channel, const PatternCell* cell, uint8_t, uint8_t param) {
    channel.noteDelayCount = param;
    channel.delayedCell = cell;
    return param;
}

// --------------------------------------------------------- per-tick handlers
void TickNone(Channel&, uint8_t) {}

// Parameter 0x47 gives offsets of 4 semitones (512 units), 7 semitones (896) and none on
// successive ticks. The offset goes into effectPitch, so the note's own pitch is never altered.
void TickArpeggio(Channel& channel, uint8_t param) {
    --channel.arpeggioPhase;
    if (channel.arpeggioPhase == 0) {
        channel.arpeggioPhase = ArpeggioPhases;
        channel.effectPitch = 0;
    } else if (channel.arpeggioPhase == 2) {
        channel.effectPitch = High(param) * UnitsPerSemitone;
    } else if (channel.arpeggioPhase == 1) {
        channel.effectPitch = Low(param) * UnitsPerSemitone;
    }
}
void TickPortaUp(Channel& channel, uint8_t param) { MovePitch(channel, PortaUnit * param); }
void TickPortaDown(Channel& channel, uint8_t param) { MovePitch(channel, -PortaUnit * param); }
// Slides towards the pitch a trigger of the current note would set, without starting the sample
// again. An inactive channel is skipped because it may have no sample.
void TickTonePorta(Channel& channel, uint8_t param) {
    if (!(channel.channelFlags & Active)) return;
    int32_t target = channel.note * UnitsPerSemitone + channel.sample->pitchOffset;
    // The 64-bit values keep the sum from overflowing before it is compared with the target.
    int64_t step = PortaUnit * param;
    int64_t pitch = channel.pitch;
    // Stops exactly on the target: with a step of 32, a slide from 6400 to 6420 ends at 6420. At
    // the target neither branch runs.
    if (pitch < target)
        channel.pitch = static_cast<int32_t>(pitch + step > target ? target : pitch + step);
    else if (pitch > target)
        channel.pitch = static_cast<int32_t>(pitch - step < target ? target : pitch - step);
}
void TickVibrato(Channel& channel, uint8_t param) {
    // The high nibble is the speed: 8 moves 32 positions per tick, so the 8-bit position wraps
    // after eight ticks.
    channel.vibratoPos = static_cast<uint8_t>(channel.vibratoPos + 4 * High(param));
    // The mask limits the choice to four waveforms, stored one after another in the table.
    int32_t w = WaveformTable[(channel.vibratoWaveNumber & 3) * WaveformLength + channel.vibratoPos];
    // The offset is replaced on each tick, not added up, so the vibrato cannot make the note
    // drift. A waveform value of 64 at depth 8 gives -32 units, a quarter of a semitone down.
    channel.effectPitch = -FloorDiv(w * Low(param), 16);
}
void TickVolumeSlide(Channel& channel, uint8_t param) {
    uint8_t up = High(param);
    uint8_t down = Low(param);
    // With both nibbles set the direction is ambiguous, and the volume stays as it is.
    if (up && down) return;
    int32_t volume = up ? channel.volume + up : channel.volume - down;
    channel.volume = static_cast<uint8_t>(volume > MaxVolume ? MaxVolume : volume < 0 ? 0 : volume);
}
// The parameter belongs to the volume slide alone. The portamento goes on at the speed remembered
// from command 3.
void TickTonePortaVolumeSlide(Channel& channel, uint8_t param) {
    TickTonePorta(channel, channel.tonePortaMemory);
    TickVolumeSlide(channel, param);
}
// As in the portamento variant, only the slide uses the parameter, while speed and depth come from
// the vibrato memory.
void TickVibratoVolumeSlide(Channel& channel, uint8_t param) {
    TickVibrato(channel, channel.vibratoMemory);
    TickVolumeSlide(channel, param);
}
void TickTremolo(Channel& channel, uint8_t param) {
    channel.tremoloPos = static_cast<uint8_t>(channel.tremoloPos + 4 * High(param));
    int32_t w = WaveformTable[(channel.tremoloWaveNumber & 3) * WaveformLength + channel.tremoloPos];
    // This is an offset that UpdateMixValues adds after scaling, so channel.volume is untouched
    // and returns unaltered when the tremolo ends. A waveform value of 64 at depth 8 gives -8.
    channel.tremoloVolume = static_cast<int8_t>(-FloorDiv(w * Low(param), 64));
}
// A count of 3 starts the note on the third tick. The note is processed before the commands, so
// commands such as sample offset act on the newly triggered sample.
void TickNoteDelay(Channel& channel, uint8_t) {
    --channel.noteDelayCount;
    if (channel.noteDelayCount != 0) return;
    ProcessCellNote(channel, channel.delayedCell);
    StartCommands(channel, channel.delayedCell);
    // When the delay is in the effect column, StartCommands has just run it again, setting the
    // count and this flag. Without the clear, the note would start over after another delay.
    channel.channelFlags &= static_cast<uint8_t>(~EffectCommandTicks);
}

constexpr RowStartHandler RowStartHandlers[] = {
    RowArpeggio,           // 0 arpeggio
    RowPortaMemory,        // 1 portamento up
    RowPortaMemory,        // 2 portamento down
    RowPortaMemory,        // 3 tone portamento
    RowVibratoMemory,      // 4 vibrato
    RowVolumeSlideMemory,  // 5 tone portamento + volume slide
    RowVolumeSlideMemory,  // 6 vibrato + volume slide
    RowTremoloMemory,      // 7 tremolo
    RowSetPanning,         // 8 set panning
    RowSampleOffset,       // 9 sample offset
    RowVolumeSlideMemory,  // 10 volume slide
    RowNone,               // 11 (position jump, dropped)
    RowSetVolume,          // 12 set volume
    RowPatternBreak,       // 13 pattern break
    RowSetSpeed,           // 14 set speed
    RowSetGlobalVolume,    // 15 set global volume
    RowNone,               // 16
    RowNone,               // 17
    RowNone,               // 18
    RowNone,               // 19
    RowNone,               // 20
    RowExtraFinePorta,     // 21 extra-fine portamento
    RowFinePortaUp,        // 22 fine portamento up
    RowFinePortaDown,      // 23 fine portamento down
    RowNone,               // 24
    RowNone,               // 25
    RowNone,               // 26
    RowNone,               // 27
    RowNone,               // 28
    RowNone,               // 29
    RowNone,               // 30
    RowFineVolumeUp,       // 31 fine volume slide up
    RowFineVolumeDown,     // 32 fine volume slide down
    RowNone,               // 33
    RowNoteDelay,          // 34 note delay
};
static_assert(sizeof(RowStartHandlers) / sizeof(RowStartHandlers[0]) == Command::Count,
              "one row-start handler per command number");

// TickNone does more than fill a gap: CommandHasTicks compares against it. A different empty
// function would mark its command as needing ticks.
constexpr TickHandler TickHandlers[] = {
    TickArpeggio,              // 0 arpeggio
    TickPortaUp,               // 1 portamento up
    TickPortaDown,             // 2 portamento down
    TickTonePorta,             // 3 tone portamento
    TickVibrato,               // 4 vibrato
    TickTonePortaVolumeSlide,  // 5 tone portamento + volume slide
    TickVibratoVolumeSlide,    // 6 vibrato + volume slide
    TickTremolo,               // 7 tremolo
    TickNone,                  // 8 set panning
    TickNone,                  // 9 sample offset
    TickVolumeSlide,           // 10 volume slide
    TickNone,                  // 11
    TickNone,                  // 12 set volume
    TickNone,                  // 13 pattern break
    TickNone,                  // 14 set speed
    TickNone,                  // 15 set global volume
    TickNone,                  // 16
    TickNone,                  // 17
    TickNone,                  // 18
    TickNone,                  // 19
    TickNone,                  // 20
    TickNone,                  // 21 extra-fine portamento
    TickNone,                  // 22 fine portamento up
    TickNone,                  // 23 fine portamento down
    TickNone,                  // 24
    TickNone,                  // 25
    TickNone,                  // 26
    TickNone,                  // 27
    TickNone,                  // 28
    TickNone,                  // 29
    TickNone,                  // 30
    TickNone,                  // 31 fine volume slide up
    TickNone,                  // 32 fine volume slide down
    TickNone,                  // 33
    TickNoteDelay,             // 34 note delay
};
static_assert(sizeof(TickHandlers) / sizeof(TickHandlers[0]) == Command::Count,
              "one per-tick handler per command number");

}  // namespace

// The range check comes first, so a number outside the table is reported as having no ticks
// instead of being used as an index.
bool CommandHasTicks(uint8_t command) {
    return command < Command::Count && TickHandlers[command] != TickNone;
}

// Expects the parameter that StartCommands stored, in which a zero has already been replaced from
// memory. The tick handlers do not consult the memory for it themselves.
void RunTickCommand(Channel& channel, uint8_t command, uint8_t param) {
    if (command < Command::Count) TickHandlers[command](channel, param);
}

// Runs both commands of a cell, the volume column first, so if both set the same value the effect
// column has the last word.
void StartCommands(Channel& channel, const PatternCell* cell) {
    // Offsets from the previous row's vibrato, arpeggio or tremolo are dropped here, or they would
    // stay on the note after the command ended.
    channel.effectPitch = 0;
    channel.tremoloVolume = 0;
    // Cleared before the test, so a row without a volume command stops the previous one's ticks.
    channel.channelFlags &= static_cast<uint8_t>(~VolumeCommandTicks);
    if ((cell->cellFlags & HasVolumeCommand) && cell->volumeCommand < Command::Count) {
        uint8_t n = cell->volumeCommand;
        if (CommandHasTicks(n)) channel.channelFlags |= VolumeCommandTicks;
        // The handler's return value is kept for the ticks instead of the cell's raw parameter,
        // which is how a zero comes to mean the remembered value.
        channel.volumeParam = RowStartHandlers[n](channel, cell, n, cell->volumeParam);
        channel.volumeCommand = n;
    }
    channel.channelFlags &= static_cast<uint8_t>(~EffectCommandTicks);
    if ((cell->cellFlags & HasEffect) && cell->effect < Command::Count) {
        uint8_t n = cell->effect;
        if (CommandHasTicks(n)) channel.channelFlags |= EffectCommandTicks;
        channel.effectParam = RowStartHandlers[n](channel, cell, n, cell->effectParam);
        // Without a new effect, the old number and parameter remain in the channel. The flag, not
        // these fields, tells whether a command is still running.
        channel.effect = n;
    }
}
