#include "tools/render/song_end.h"

#include <cstring>

#include "player/records.h"

namespace render {

bool SongEnd::AfterTick() {
    if (!started) {
        // The first tick plays row 0 of position 0 (the sequencer starts
        // one before it).
        started = true;
        visited[0] = true;
    }
    // A row tick comes next when this tick leaves the counter at 1. It
    // enters a position when the pattern runs out (the sequencer then
    // advances) or when a pattern break in this row has moved the position
    // already.
    if (TickCounter != 1) return false;
    uint32_t next;
    if (RowsLeft == 1) {
        next = (OrderPosition + 1u) & 0xFFu;
        if (next >= Song.SongLength) next = Song.RestartPosition;
    } else if (PatternBreakDone) {
        next = OrderPosition;
    } else {
        return false;
    }
    if (!visited[next]) {
        visited[next] = true;
        return false;
    }
    ++passesDone;
    std::memset(visited, 0, sizeof visited);
    visited[next] = true;
    return passesDone >= passesWanted;
}

}  // namespace render

#include "player/render.h"

namespace render {
namespace {

// The commands that move the song's clock: a pattern break and a speed.
void TakeTiming(uint8_t command, uint8_t param) {
    if (command == Command::PatternBreak) RowStartPatternBreak(param);
    if (command == Command::SetSpeed) RowStartSetSpeed(param);
}

// What PlayerTick does to the song's position and speed, and nothing else:
// on a row tick the next row (the next order position at a pattern's end),
// then the row's pattern breaks and speeds in the order PlayerTick starts
// its commands (channel by channel, the volume column first). Notes,
// envelopes and the mixer values do not move the clock. True on a row tick.
bool WalkTick() {
    if (--TickCounter != 0) return false;
    TickCounter = Song.Speed;  // 0 wraps on the next decrement: 256 ticks
    if (--RowsLeft == 0) {
        ++OrderPosition;  // 8-bit: 255 wraps to 0
        if (OrderPosition >= Song.SongLength) OrderPosition = Song.RestartPosition;
        RowPointer = OrderPatterns[OrderPosition];
        RowsLeft = OrderRows[OrderPosition];
    }
    PatternBreakDone = false;
    const PatternCell* row = RowPointer;
    for (uint32_t c = 0; c < Song.ChannelCount; ++c) {
        const PatternCell& cell = row[c];
        if (cell.cellFlags & HasVolumeCommand) TakeTiming(cell.volumeCommand, cell.volumeParam);
        if (cell.cellFlags & HasEffect) TakeTiming(cell.effect, cell.effectParam);
    }
    if (!PatternBreakDone) RowPointer = row + Song.ChannelCount;
    return true;
}

}  // namespace

uint64_t MeasureFrames(uint32_t passes, uint64_t capFrames, bool& ended, uint64_t passCapFrames) {
    const SongValues song = Song;  // the walk changes the speed
    ResetPlaybackState();
    WalkTick();  // the first tick, as playback starts
    SongEnd end;
    end.passesWanted = passes;
    uint64_t frames = 0;
    uint32_t passesSeen = 0;
    // The cap of the pass running now: the whole cap, or its own if sooner.
    uint64_t cap = passCapFrames < capFrames ? passCapFrames : capFrames;
    ended = false;
    for (;;) {
        bool last = end.AfterTick();
        frames += Song.SamplesPerTick;  // the frames of the tick just run
        if (last) {
            ended = frames <= cap;
            break;
        }
        if (end.passesDone != passesSeen) {
            passesSeen = end.passesDone;
            cap = frames >= capFrames || passCapFrames > capFrames - frames ? capFrames : frames + passCapFrames;
        }
        if (frames >= cap) break;
        WalkTick();
    }
    Song = song;
    return frames < cap ? frames : cap;
}

PassLength MeasurePass() {
    const SongValues song = Song;
    ResetPlaybackState();
    PassLength length;
    SongEnd end;
    bool last = false;
    while (!last) {
        length.rows += WalkTick() ? 1 : 0;
        ++length.ticks;
        last = end.AfterTick();
        length.frames += Song.SamplesPerTick;
    }
    Song = song;
    return length;
}

}  // namespace render
