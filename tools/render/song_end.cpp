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

uint64_t MeasureFrames(uint32_t passes, uint64_t capFrames, bool& ended, uint64_t passCapFrames) {
    TickObserver = nullptr;
    BeginRender();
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
        PlayerTick();
    }
    return frames < cap ? frames : cap;
}

}  // namespace render
