// The player's clock: rows and ticks, order positions, pattern break, speed
// and global volume.
#include "player/records.h"

uint8_t OrderPosition = 255;
const PatternCell* RowPointer;
uint8_t TickCounter;
uint8_t RowsLeft;
bool PatternBreakDone;

namespace {

constexpr uint8_t MaxSpeedParam = 32;  // from 32 on the parameter would be a tempo
constexpr uint8_t MaxGlobalVolume = 64;

void AdvanceOrderPosition() {
    ++OrderPosition;  // 8-bit: 255 wraps to 0
    if (OrderPosition >= Song.SongLength) OrderPosition = Song.RestartPosition;
}

// A note delay with a non-zero count holds back the note part of its cell.
bool NoteHeldBack(const Channel& channel, const PatternCell& cell) {
    if (!(cell.cellFlags & HasEffect) || cell.effect != Command::NoteDelay || cell.effectParam == 0)
        return false;
    return (cell.cellFlags & HasNote) ||
           ((cell.cellFlags & HasVolume) && (channel.channelFlags & Active));
}

}  // namespace

void RowStartPatternBreak(uint8_t row) {
    if (!PatternBreakDone) {
        PatternBreakDone = true;
        AdvanceOrderPosition();
    }
    uint8_t rows = OrderRows[OrderPosition];
    if (row >= rows) row = 0;
    RowsLeft = static_cast<uint8_t>(rows + 1 - row);
    RowPointer = OrderPatterns[OrderPosition] + static_cast<uint32_t>(row) * Song.ChannelCount;
}

void RowStartSetSpeed(uint8_t speed) {
    if (speed < MaxSpeedParam) {
        Song.Speed = speed;
        TickCounter = speed;
    }
}

void RowStartSetGlobalVolume(uint8_t volume) {
    Song.GlobalVolume = volume > MaxGlobalVolume ? MaxGlobalVolume : volume;
}

void ResetPlaybackState() {
    TickCounter = 1;
    RowsLeft = 1;
    OrderPosition = 255;
    // Every channel from zero, command memories included: a module played
    // after another in the same process must not inherit its state.
    for (Channel& channel : Channels) channel = Channel{};
}

void (*TickObserver)();

namespace {
void RunTick() {
    --TickCounter;
    if (TickCounter != 0) {
        for (uint32_t c = 0; c < Song.ChannelCount; ++c) {
            Channel& channel = Channels[c];
            if (channel.channelFlags & Active) AdvanceEnvelopes(channel);
            if (channel.channelFlags & VolumeCommandTicks)
                RunTickCommand(channel, channel.volumeCommand, channel.volumeParam);
            if (channel.channelFlags & EffectCommandTicks)
                RunTickCommand(channel, channel.effect, channel.effectParam);
            if (channel.channelFlags & Active) UpdateMixValues(channel);
        }
        return;
    }

    TickCounter = Song.Speed;  // 0 wraps on the next decrement: 256 ticks
    --RowsLeft;
    if (RowsLeft == 0) {
        AdvanceOrderPosition();
        RowPointer = OrderPatterns[OrderPosition];
        RowsLeft = OrderRows[OrderPosition];
    }
    PatternBreakDone = false;
    const PatternCell* row = RowPointer;
    for (uint32_t c = 0; c < Song.ChannelCount; ++c) {
        Channel& channel = Channels[c];
        const PatternCell* cell = row + c;
        if (!NoteHeldBack(channel, *cell)) ProcessCellNote(channel, cell);
        StartCommands(channel, cell);
        if (channel.channelFlags & Active) UpdateMixValues(channel);
    }
    if (!PatternBreakDone) RowPointer = row + Song.ChannelCount;
}
}  // namespace

void PlayerTick() {
    RunTick();
    if (TickObserver) TickObserver();
}

void BeginRender() {
    ResetPlaybackState();
    PlayerTick();
    TickSamplesLeft = Song.SamplesPerTick;
}
