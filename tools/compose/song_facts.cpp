#include "tools/compose/song_facts.h"

#include "player/player.h"
#include "tools/render/session.h"
#include "tools/render/song_end.h"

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

bool Survey(const Score& score, const std::vector<uint8_t>& image, SongFacts& facts, std::string& error) {
    for (const Pattern& p : score.patterns)
        for (const Cell& c : p.cells) {
            if (c.note >= 1 && c.note <= 96) facts.notes.insert(c.note);
            if (c.effect || c.param) facts.effects.insert(EffectName(c));
            if (c.volume >= 0x60) facts.effects.insert(VolumeName(c.volume));
            if (c.volume >= 0x10 && c.volume <= 0x50) facts.effects.insert("vol set");
        }
    const render::Settings intro;  // 44100 Hz, as the intro plays
    if (render::Load(image, intro, error) != PlayerOk) return false;
    const render::PassLength pass = render::MeasurePass();
    render::End();
    facts.loopTicks = pass.ticks;
    facts.loopRows = pass.rows;
    facts.loopSeconds = static_cast<double>(pass.frames) / intro.rate;
    return true;
}

}  // namespace compose
