// Every command in the module is one our player carries out, and pattern
// breaks land on the same row in every XM player.
#include <gtest/gtest.h>

#include "assets/assets.h"
#include "tests/music/xm_view.h"

namespace {

// Effect types the player supports; E and X are checked by their sub-command.
bool SupportedEffect(const XmCell& c) {
    const int x = c.param >> 4;
    switch (c.effect) {
        case 0x0: case 0x1: case 0x2: case 0x3: case 0x4: case 0x5: case 0x6: case 0x7:
        case 0x8: case 0x9: case 0xA: case 0xC: case 0x10:
            return true;
        case 0xD: return c.param <= 9;  // 0x10 would be row 16 here and row 10 elsewhere
        case 0xF: return c.param < 32;  // no tempo changes
        case 0xE: return x == 1 || x == 2 || x == 0xA || x == 0xB || x == 0xD;
        case 0x21: return x == 1 || x == 2;
        default: return false;
    }
}

bool SupportedVolumeColumn(uint8_t v) {
    if (v == 0) return true;
    if (v >= 0x10 && v <= 0x50) return true;
    const int kind = (v - 0x60) >> 4;  // slides, fine slides, vibrato depth, panning, tone portamento
    return v >= 0x60 && (kind <= 3 || kind == 5 || kind == 6 || kind == 9);
}

class ModuleCommands : public ::testing::Test {
protected:
    void SetUp() override {
        x = ParseXm(std::vector<uint8_t>(ModuleImage, ModuleImage + ModuleImageSize));
        ASSERT_TRUE(x.ok) << x.error;
    }
    XmView x;
};

TEST_F(ModuleCommands, OnlySupportedEffectsAndVolumeCommands) {
    for (size_t p = 0; p < x.patterns.size(); ++p)
        for (size_t i = 0; i < x.patterns[p].size(); ++i) {
            const XmCell& c = x.patterns[p][i];
            const int row = static_cast<int>(i / 4), channel = static_cast<int>(i % 4);
            if (c.effect || c.param)
                EXPECT_TRUE(SupportedEffect(c)) << "pattern " << p << " row " << row << " channel " << channel
                                                << " effect " << int{c.effect} << " param " << int{c.param};
            EXPECT_TRUE(SupportedVolumeColumn(c.volume))
                << "pattern " << p << " row " << row << " channel " << channel << " volume " << int{c.volume};
        }
}

TEST_F(ModuleCommands, NotesPlayInstrumentsThatHaveSamples) {
    for (size_t p = 0; p < x.patterns.size(); ++p)
        for (const XmCell& c : x.patterns[p]) {
            EXPECT_LE(c.note, 97);
            EXPECT_LE(c.instrument, x.instruments.size());
            if (c.note >= 1 && c.note <= 96 && c.instrument)
                EXPECT_EQ(x.instruments[c.instrument - 1].sampleCount, 1) << "pattern " << p;
        }
}

// Every pattern's first note on a channel names its instrument, so that what
// a pattern plays does not depend on the pattern before it.
TEST_F(ModuleCommands, FirstNoteOfEveryChannelNamesItsInstrument) {
    for (size_t p = 0; p < x.patterns.size(); ++p)
        for (int ch = 0; ch < 4; ++ch)
            for (size_t i = static_cast<size_t>(ch); i < x.patterns[p].size(); i += 4) {
                const XmCell& c = x.patterns[p][i];
                if (c.note >= 1 && c.note <= 96) {
                    EXPECT_NE(c.instrument, 0) << "pattern " << p << " channel " << ch;
                    break;
                }
            }
}

}  // namespace
