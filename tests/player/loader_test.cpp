// The loader: song values, order list, unpacked cells and command remaps,
// and what it refuses or clamps.
#include <cstring>

#include "tests/player/player_fixture.h"

namespace {

xm::Module TwoChannels() {
    xm::Module m;
    m.patterns.resize(1);
    m.instruments.push_back(xm::SimpleInstrument({0, 10, 20, 30}));
    return m;
}

struct CellCase {
    const char* what;
    xm::Cell in;
    PatternCell out;  // fields whose flag is clear are not compared
};

// XM effect letters as numbers: A=0x0A ... X=0x21.
const CellCase CellCases[] = {
    {"note, instrument, volume", {50, 3, 0x30, 0, 0}, {HasNote | Trigger | HasVolume, 49, 2, 32, 0, 0, 0, 0}},
    {"note without instrument", {1, 0, 0, 0, 0}, {HasNote | Trigger, 0, 0xFF, 0, 0, 0, 0, 0}},
    {"key-off with instrument", {97, 5, 0, 0, 0}, {HasNote, 96, 0, 0, 0, 0, 0, 0}},
    {"instrument alone", {0, 4, 0, 0, 0}, {HasVolume, 0, 0, 0xFF, 0, 0, 0, 0}},
    {"note above key-off", {98, 1, 0, 0, 0}, {HasVolume, 0, 0, 0xFF, 0, 0, 0, 0}},
    {"volume 0x50 is 64", {0, 0, 0x50, 0, 0}, {HasVolume, 0, 0, 64, 0, 0, 0, 0}},
    {"volume byte 0x55 means nothing", {0, 0, 0x55, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"volume-column tone portamento", {20, 1, 0xF5, 0, 0}, {HasNote | HasVolume | HasVolumeCommand, 19, 0, 0xFF, 3, 0x50, 0, 0}},
    {"volume-column slide up", {0, 0, 0x73, 0, 0}, {HasVolumeCommand, 0, 0, 0, 10, 0x30, 0, 0}},
    {"volume-column slide down", {0, 0, 0x62, 0, 0}, {HasVolumeCommand, 0, 0, 0, 10, 0x02, 0, 0}},
    {"volume-column fine down", {0, 0, 0x84, 0, 0}, {HasVolumeCommand, 0, 0, 0, 32, 4, 0, 0}},
    {"volume-column fine up", {0, 0, 0x94, 0, 0}, {HasVolumeCommand, 0, 0, 0, 31, 4, 0, 0}},
    {"volume-column vibrato speed dropped", {0, 0, 0xA4, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"volume-column vibrato depth", {0, 0, 0xB5, 0, 0}, {HasVolumeCommand, 0, 0, 0, 4, 5, 0, 0}},
    {"volume-column panning", {0, 0, 0xC4, 0, 0}, {HasVolumeCommand, 0, 0, 0, 8, 0x40, 0, 0}},
    {"volume-column panning slides dropped", {0, 0, 0xD4, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"panning in both columns merges", {0, 0, 0xC4, 0x08, 0x90}, {HasVolumeCommand, 0, 0, 0, 8, 0x90, 0, 0}},
    {"tone portamento effect stops the trigger", {30, 1, 0, 0x03, 0x10}, {HasNote | HasVolume | HasEffect, 29, 0, 0xFF, 0, 0, 3, 0x10}},
    {"tone portamento + slide stops the trigger", {30, 0, 0, 0x05, 0x01}, {HasNote | HasEffect, 29, 0xFF, 0, 0, 0, 5, 0x01}},
    {"effect 0 with parameter 0 is none", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"arpeggio", {0, 0, 0, 0x00, 0x37}, {HasEffect, 0, 0, 0, 0, 0, 0, 0x37}},
    {"note delay ED3", {0, 0, 0, 0x0E, 0xD3}, {HasEffect, 0, 0, 0, 0, 0, 34, 3}},
    {"fine porta up E12", {0, 0, 0, 0x0E, 0x12}, {HasEffect, 0, 0, 0, 0, 0, 22, 2}},
    {"fine volume down EB4", {0, 0, 0, 0x0E, 0xB4}, {HasEffect, 0, 0, 0, 0, 0, 32, 4}},
    {"E9 dropped", {0, 0, 0, 0x0E, 0x93}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"B position jump dropped", {0, 0, 0, 0x0B, 0x02}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"F set speed", {0, 0, 0, 0x0F, 0x03}, {HasEffect, 0, 0, 0, 0, 0, 14, 3}},
    {"G global volume", {0, 0, 0, 0x10, 0x20}, {HasEffect, 0, 0, 0, 0, 0, 15, 0x20}},
    {"H dropped", {0, 0, 0, 0x11, 0x20}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"X extra-fine", {0, 0, 0, 0x21, 0x13}, {HasEffect, 0, 0, 0, 0, 0, 21, 0x13}},
    {"beyond X dropped", {0, 0, 0, 0x22, 0x13}, {0, 0, 0, 0, 0, 0, 0, 0}},
};

}  // namespace

TEST_F(PlayerTest, UnpacksCellsThroughTheRemapTables) {
    xm::Module m = TwoChannels();
    for (size_t i = 0; i < std::size(CellCases); ++i) m.Set(0, uint32_t(i), 1, CellCases[i].in);
    ASSERT_EQ(Load(m), 0u) << message;
    for (size_t i = 0; i < std::size(CellCases); ++i) {
        const CellCase& c = CellCases[i];
        const PatternCell& got = Cell(0, uint32_t(i), 1);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(got.cellFlags, c.out.cellFlags);
        if (got.cellFlags & HasNote) EXPECT_EQ(got.note, c.out.note);
        if (got.cellFlags & Trigger) EXPECT_EQ(got.instrument, c.out.instrument);
        if (got.cellFlags & HasVolume) EXPECT_EQ(got.volume, c.out.volume);
        if (got.cellFlags & HasVolumeCommand) {
            EXPECT_EQ(got.volumeCommand, c.out.volumeCommand);
            EXPECT_EQ(got.volumeParam, c.out.volumeParam);
        }
        if (got.cellFlags & HasEffect) {
            EXPECT_EQ(got.effect, c.out.effect);
            EXPECT_EQ(got.effectParam, c.out.effectParam);
        }
        EXPECT_EQ(Cell(0, uint32_t(i), 0).cellFlags, 0) << "channel 0 stays empty";
    }
}

TEST_F(PlayerTest, SongValuesOrderListAndName) {
    xm::Module m = TwoChannels();
    m.name = "ab";
    m.bpm = 150;
    m.speed = 5;
    m.restart = 1;
    m.patterns.resize(10);
    m.patterns[3].rows = 256;
    m.patterns[4].rows = 7;
    m.orders = {3, 200, 4};
    ASSERT_EQ(Load(m), 0u) << message;
    EXPECT_EQ(Song.SongLength, 3);
    EXPECT_EQ(Song.RestartPosition, 1);
    EXPECT_EQ(Song.ChannelCount, 2u);
    EXPECT_EQ(Song.Speed, 5);
    EXPECT_EQ(Song.SamplesPerTick, 735u);
    EXPECT_EQ(Song.GlobalVolume, 64);
    EXPECT_EQ(OrderRows[0], 0) << "256 rows are held as 0";
    EXPECT_EQ(OrderRows[1], 64) << "pattern 200 of 10 plays the last one";
    EXPECT_EQ(OrderPatterns[1], OrderPatterns[0] + (256 + 7 + 4 * 64) * 2)
        << "cells of patterns 3..8 lie between patterns 3 and 9";
    EXPECT_EQ(OrderRows[2], 7);
}

TEST_F(PlayerTest, NameBufferDropsTrailingBlanks) {
    for (const char* name : {"ab", "", "a b"}) {
        xm::Module m = TwoChannels();
        m.name = name;
        image = m.Build();
        char buffer[21];
        std::memset(buffer, 'x', sizeof buffer);
        // The name is copied before the sound output is opened, so a refused
        // device (no window) still fills it.
        LoadModule(image.data(), image.size(), buffer, nullptr, 44100, KeepImage, 7);
        EXPECT_STREQ(buffer, name);
    }
}

TEST_F(PlayerTest, EmptyPatternDataAndShortPackedData) {
    xm::Module m = TwoChannels();
    m.patterns.resize(3);
    m.patterns[0].rows = 4;
    m.patterns[0].omitData = true;
    m.patterns[1].rows = 3;
    m.patterns[1].rawData = {0x81, 40};  // one cell's worth for six cells
    m.Set(2, 0, 0, {10, 1, 0, 0, 0});
    m.orders = {0, 1, 2};
    ASSERT_EQ(Load(m), 0u) << message;
    for (uint32_t row = 0; row < 4; ++row) EXPECT_EQ(Cell(0, row, 1).cellFlags, 0);
    EXPECT_EQ(Cell(1, 0, 0).note, 39);
    for (uint32_t c = 1; c < 6; ++c) EXPECT_EQ(OrderPatterns[1][c].cellFlags, 0) << c;
    EXPECT_EQ(Cell(2, 0, 0).note, 9) << "the next pattern unpacks from its own header";
}

struct RefusalCase {
    const char* what;
    void (*change)(xm::Module&, std::vector<uint8_t>&);
    uint32_t result;
    const char* words;  // in the reason text
};

const RefusalCase RefusalCases[] = {
    {"byte 37 not 0x1A", [](xm::Module&, std::vector<uint8_t>& img) { img[37] = 0x1B; }, 5, "not an XM"},
    {"ID text", [](xm::Module&, std::vector<uint8_t>& img) { img[0] = 'e'; }, 5, "not an XM"},
    {"shorter than the ID", [](xm::Module&, std::vector<uint8_t>& img) { img.resize(30); }, 5, "not an XM"},
    {"no channels", [](xm::Module& m, std::vector<uint8_t>&) { m.channels = 0; }, 9, "channels"},
    {"33 channels", [](xm::Module& m, std::vector<uint8_t>&) { m.channels = 33; }, 9, "channels"},
    {"no patterns", [](xm::Module& m, std::vector<uint8_t>&) { m.patterns.clear(); }, 9, "patterns"},
    {"song length 0", [](xm::Module& m, std::vector<uint8_t>&) { m.orders.clear(); }, 9, "song length"},
    {"BPM 0", [](xm::Module& m, std::vector<uint8_t>&) { m.bpm = 0; }, 9, "BPM"},
    {"BPM 256 (low byte 0)", [](xm::Module& m, std::vector<uint8_t>&) { m.bpm = 256; }, 9, "BPM"},
    {"truncated pattern header", [](xm::Module& m, std::vector<uint8_t>&) { m.patternCountOverride = 5; }, 9, "pattern header"},
};

TEST_F(PlayerTest, RefusesWhatTheRecordsCannotHold) {
    for (const RefusalCase& c : RefusalCases) {
        SCOPED_TRACE(c.what);
        xm::Module m = TwoChannels();
        m.instruments.clear();
        std::vector<uint8_t> dummy(400);  // image changes land here on the first pass
        c.change(m, dummy);
        image = m.Build();
        c.change(m, image);
        render::Settings settings;
        std::string text;
        EXPECT_EQ(render::Load(image, settings, text), c.result);
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        EXPECT_TRUE(PlayerFlags & NotLoaded);
        headless::Counts live = headless::LiveCounts();
        EXPECT_EQ(live.globalBlocks, 0u);
        EXPECT_EQ(live.directSound, 0u);
    }
}

TEST_F(PlayerTest, ClampsWhatCanBeClamped) {
    xm::Module m = TwoChannels();
    m.orders = {0, 0};
    m.restart = 300;  // beyond the song
    m.patterns[0].rows = 0;
    m.songLengthOverride = 300;
    ASSERT_EQ(Load(m), 0u) << message;
    EXPECT_EQ(Song.RestartPosition, 0);
    EXPECT_EQ(Song.SongLength, 256) << "the order list holds 256 positions";
    EXPECT_EQ(OrderRows[0], 1) << "a pattern of 0 rows plays one empty row";
}

TEST_F(PlayerTest, KeepImageClearHandsTheImageToGlobalFree) {
    xm::Module m = TwoChannels();
    std::vector<uint8_t> built = m.Build();
    auto* block = static_cast<uint8_t*>(plat::GlobalAlloc(plat::GMEM_FIXED, built.size()));
    std::memcpy(block, built.data(), built.size());
    BuildPitchTables();
    EXPECT_EQ(LoadModule(block, built.size(), nullptr, nullptr, 44100, SixteenBitOutput, 7), 6u);
    EXPECT_EQ(headless::LiveCounts().globalBlocks, 0u) << "freed on failure too";
}
