// The XM writer's image, field by field where the format puts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/support/xm_file.h"

namespace {

uint32_t At(const std::vector<uint8_t>& image, size_t offset, size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= uint32_t(image.at(offset + i)) << (8 * i);
    return value;
}

std::string TextAt(const std::vector<uint8_t>& image, size_t offset, size_t bytes) {
    return std::string(image.begin() + long(offset), image.begin() + long(offset + bytes));
}

}  // namespace

TEST(XmFile, EveryFieldWhereTheFormatHasIt) {
    xm::Module m;
    m.name = "ab";
    m.channels = 2;
    m.speed = 3;
    m.bpm = 150;
    m.orders = {0, 0};
    m.patterns.resize(1);
    m.patterns[0].rows = 2;
    m.Set(0, 0, 0, xm::Cell{1, 2, 3, 4, 5});  // all five fields: plain
    m.Set(0, 0, 1, xm::Cell{49, 0, 0, 0, 0});  // behind a mask; row 1 is padded empty
    xm::Instrument none;
    none.name = "x";
    xm::Instrument wave = xm::SimpleInstrument({100, -100});
    wave.samples[0].sixteenBit = true;
    wave.volume.points = {{0, 64}, {10, 32}};
    wave.volume.type = 1;
    m.instruments = {none, wave};
    const std::vector<uint8_t> image = m.Build();

    EXPECT_EQ(TextAt(image, 0, 17), "Extended Module: ");
    EXPECT_EQ(TextAt(image, 17, 20), "ab" + std::string(18, ' '));
    EXPECT_EQ(image.at(37), 0x1A);
    EXPECT_EQ(TextAt(image, 38, 20), std::string(20, ' '));
    const struct {
        size_t offset, bytes;
        uint32_t value;
        const char* what;
    } fields[] = {
        {58, 2, 0x0104, "version"}, {60, 4, 276, "header size"}, {64, 2, 2, "song length"},
        {68, 2, 2, "channels"},     {70, 2, 1, "patterns"},      {72, 2, 2, "instruments"},
        {74, 2, 1, "linear frequencies"}, {76, 2, 3, "speed"},   {78, 2, 150, "tempo"},
        {336, 4, 9, "pattern header size"}, {341, 2, 2, "rows"}, {343, 2, 9, "packed size"},
        {345, 4, 0x04030201, "a full cell, plain"}, {349, 1, 5, "its parameter"},
        {350, 2, 0x3181, "a note behind its mask"}, {352, 2, 0x8080, "two empty cells"},
        {354, 4, 29, "an instrument without samples"}, {381, 2, 0, "its sample count"},
        {383, 4, 263, "an instrument with samples"}, {410, 2, 1, "its sample count"},
        {412, 4, 40, "sample header size"}, {512, 4, 64u << 16, "the first volume point"},
        {516, 4, (32u << 16) | 10, "the second"}, {608, 1, 2, "volume points"}, {616, 1, 1, "volume type"},
        {646, 4, 4, "sample bytes"}, {654, 4, 4, "loop length in bytes"}, {660, 1, 0x11, "forward, 16-bit"},
        {686, 2, 100, "the first delta"}, {688, 2, 0xFF38, "the second"},
    };
    for (const auto& f : fields) EXPECT_EQ(At(image, f.offset, f.bytes), f.value) << f.what;
    EXPECT_EQ(TextAt(image, 358, 22), "x" + std::string(21, '\0')) << "instrument names are zero-padded";
    EXPECT_EQ(image.size(), 690u);
}

TEST(XmFile, PatternDataAsGivenOrLeftOut) {
    xm::Pattern p;
    p.rows = 1;
    p.rawData = {0x80, 0x80, 0x80};
    EXPECT_EQ(xm::PackedData(p, 2), p.rawData);
    p.omitData = true;
    EXPECT_TRUE(xm::PackedData(p, 2).empty());
    xm::Pattern empty;
    empty.rows = 3;
    EXPECT_EQ(xm::PackedData(empty, 2), std::vector<uint8_t>(6, 0x80));
}
