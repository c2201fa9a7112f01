// The module image's fixed facts, read from the bytes the program embeds.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "assets/assets.h"
#include "tests/music/xm_view.h"

namespace {

std::vector<uint8_t> Embedded() {
    return std::vector<uint8_t>(ModuleImage, ModuleImage + ModuleImageSize);
}

TEST(ModuleFacts, EmbeddedImageIsTheCommittedFile) {
    std::ifstream in(VEXMOOR_MODULE_FILE, std::ios::binary);
    ASSERT_TRUE(in) << VEXMOOR_MODULE_FILE;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, Embedded());
}

TEST(ModuleFacts, HeaderFields) {
    const std::vector<uint8_t> b = Embedded();
    ASSERT_EQ(b.size(), 16372u);
    EXPECT_EQ(0, std::memcmp(b.data(), "Extended Module: ", 17));
    EXPECT_EQ(std::string(b.begin() + 17, b.begin() + 37), std::string(20, ' '));
    EXPECT_EQ(b[37], 0x1A);
    struct Field {
        const char* name;
        size_t offset;
        uint32_t value;
    };
    const Field fields[] = {
        {"version", 58, 0x0104}, {"song length", 64, 108}, {"restart", 66, 0},   {"channels", 68, 4},
        {"patterns", 70, 10},    {"instruments", 72, 19},  {"speed", 76, 6},     {"tempo", 78, 125},
    };
    for (const Field& f : fields) EXPECT_EQ(XmRead(b, f.offset, 2), f.value) << f.name;
    EXPECT_EQ(XmRead(b, 74, 2) & 1u, 0u) << "linear-frequency flag";
    for (size_t i = 0; i < 108; ++i) EXPECT_LT(b[80 + i], 10) << "order position " << i;
}

TEST(ModuleFacts, InstrumentsAndSamplesFillTheFileExactly) {
    const XmView x = ParseXm(Embedded());
    ASSERT_TRUE(x.ok) << x.error;
    EXPECT_EQ(x.end, 16372u);
    ASSERT_EQ(x.instruments.size(), 19u);
    int empty = 0, single = 0;
    for (const XmInstrument& ins : x.instruments) {
        if (ins.sampleCount == 0) ++empty;
        if (ins.sampleCount != 1) continue;
        ++single;
        const XmSample& s = ins.samples[0];
        EXPECT_GT(s.length, 0u);
        EXPECT_LT(s.length, 4096u) << "samples are short";
        EXPECT_EQ(s.type & 0x10, 0) << "8-bit data";
        if (s.type & 3) {
            EXPECT_GE(s.loopLength, 2u);
            EXPECT_LE(s.loopStart + s.loopLength, s.length);
        }
    }
    EXPECT_EQ(empty, 2);
    EXPECT_EQ(single, 17);
}

}  // namespace
