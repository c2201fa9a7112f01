// Where one pass of a song ends: the first row that would play an order
// position already played in this pass (the restart position, or any
// position reached again). The player never stops a song by itself, so
// every song ends this way, some only after hours (speed 0 plays 256
// ticks a row): callers cap the length.
#pragma once

#include <cstdint>

namespace render {

struct SongEnd {
    uint32_t passesWanted = 1;  // 1..
    uint32_t passesDone = 0;
    bool visited[256] = {};
    bool started = false;

    // After every PlayerTick, the first included. True when the ticks
    // so far (this one's frames included) make the passes wanted: the next
    // tick would start a row of an order position played in this pass.
    bool AfterTick();
};

}  // namespace render

namespace render {

// The frames that `passes` passes of the loaded song take, from its start,
// at most capFrames, and at most passCapFrames into any one pass; ended
// says whether the passes ended before either cap.
// Walks the song's rows, speeds and pattern breaks alone (a song's order
// and tempo depend on nothing else), and restores the song values after,
// so that playback may begin (render::Begin) without loading again.
uint64_t MeasureFrames(uint32_t passes, uint64_t capFrames, bool& ended, uint64_t passCapFrames = UINT64_MAX);

// One pass of the loaded song, walked as MeasureFrames walks it: its ticks,
// the rows they start and its frames. A pass always ends (a row either moves
// on in its pattern or enters another position, and after at most 256
// positions one comes again), within 256 x 256 rows of 256 ticks at most.
struct PassLength {
    uint64_t ticks = 0, rows = 0, frames = 0;
};
PassLength MeasurePass();

}  // namespace render
