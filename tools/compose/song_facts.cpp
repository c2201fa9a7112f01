/*
 * Gathers what a score uses and how long it plays. One pass looks at every stored pattern and
 * collects notes and command names; a second walks the order list with the running speed and adds
 * up ticks and rows. A pattern the order list leaves out therefore adds names but no time.
 */
#include "tools/compose/song_facts.h"

namespace compose {

namespace {

std::string EffectName(const Cell& c) {
    static const char letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name(1, letters[c.effect]);
    // These two effects keep a subcommand in the parameter's high nibble: effect 0xE with 0x93
    // becomes "E9xx".
    if (c.effect == 0xE || c.effect == 0x21) name += letters[c.param >> 4];
    return name + "xx";
}

std::string VolumeName(uint8_t v) {
    static const char* const names[] = {"vol -x", "vol +x", "vol Dx", "vol Ux", "vol Sx",
                                        "vol Vx", "vol Px", "vol Lx", "vol Rx", "vol Mx"};
    // Needs v of 0x60 or more, which Survey checks. 0xC4 gives (0xC4 - 0x60) >> 4 = 6, "vol Px".
    return names[(v - 0x60) >> 4];
}

}  // namespace

SongFacts Survey(const Score& score) {
    SongFacts facts;
    const int channels = score.channels;
    for (const Pattern& p : score.patterns)
        for (const Cell& c : p.cells) {
            if (c.note >= 1 && c.note <= 96) facts.notes.insert(c.note);
            if (c.effect || c.param) facts.effects.insert(EffectName(c));
            if (c.volume >= 0x60) facts.effects.insert(VolumeName(c.volume));
            if (c.volume >= 0x10 && c.volume <= 0x50) facts.effects.insert("vol set");
        }
    int speed = score.speed;
    int row = 0;
    for (size_t pos = 0; pos < score.order.size();) {
        const Pattern& p = score.patterns[static_cast<size_t>(score.order[pos])];
        int breakTo = -1;
        for (int c = 0; c < channels; ++c) {
            const Cell& cell = p.cells[static_cast<size_t>(row * channels + c)];
            if (cell.effect == 0xF && cell.param < 32) speed = cell.param;
            if (cell.effect == 0xD) breakTo = cell.param;
        }
        // The speed carries over from row to row and pattern to pattern; 0 counts as 256 ticks.
        facts.loopTicks += static_cast<uint64_t>(speed == 0 ? 256 : speed);
        ++facts.loopRows;
        if (breakTo >= 0 || row + 1 >= p.rows) {
            ++pos;
            row = 0;
            if (breakTo > 0 && pos < score.order.size()) {
                const Pattern& next = score.patterns[static_cast<size_t>(score.order[pos])];
                row = breakTo < next.rows ? breakTo : 0;
            }
        } else {
            ++row;
        }
    }
    return facts;
}

}  // namespace compose
