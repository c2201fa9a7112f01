// The module image's fixed facts, read from the bytes the program embeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "assets/assets.h"
#include "tests/music/xm_view.h"

namespace {

// Checks the built-in XM module in two ways: raw bytes at fixed offsets, read with XmRead, and the
// structure that ParseXm finds in them. Embedded copies the image into a new vector for each test,
// so the tests share no state and can run in any order. The tests that parse assert x.ok first,
// because a failed parse leaves the view only partly filled.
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
    // An ASSERT, because the checks below index b directly, up to the last order entry at 80 + 107
    // = 187.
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
    // Pattern numbers count from zero, so with 10 patterns an order entry may be 0 to 9.
    for (size_t i = 0; i < 108; ++i) EXPECT_LT(b[80 + i], 10) << "order position " << i;
}

TEST(ModuleFacts, InstrumentsAndSamplesFillTheFileExactly) {
    const XmView x = ParseXm(Embedded());
    ASSERT_TRUE(x.ok) << x.error;
    // The parser stops on the image's last byte, so no stray bytes follow the last sample.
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
    // 2 + 17 makes up all 19 instruments, so none has more than one sample.
    EXPECT_EQ(empty, 2);
    EXPECT_EQ(single, 17);
}

// A sample whose values do not add up to zero over what it plays leaves a DC
// offset in the mix for as long as its note sounds, and a step of it at the
// note's start and end. What it plays: its loop (held for the note's length),
// or the whole of a one-shot.
TEST(ModuleFacts, EverySampleIsZeroMeanOverWhatItPlays) {
    const std::vector<uint8_t> b = Embedded();
    const XmView x = ParseXm(b);
    ASSERT_TRUE(x.ok) << x.error;
    int checked = 0;
    for (size_t i = 0; i < x.instruments.size(); ++i)
        for (const XmSample& s : x.instruments[i].samples) {
            ASSERT_EQ(s.type & 0x10, 0) << "8-bit data";
            std::vector<int> values;
            uint8_t value = 0;
            // Each stored byte is the difference from the value before it. The sum wraps at 8 bits
            // and is then read as signed: 100 followed by a difference of 100 gives 200, which is
            // -56.
            for (uint32_t k = 0; k < s.length; ++k) values.push_back(static_cast<int8_t>(value += b[s.data + k]));
            const bool loops = (s.type & 3) != 0;
            const uint32_t first = loops ? s.loopStart : 0, count = loops ? s.loopLength : s.length;
            ASSERT_LE(first + count, values.size());
            long sum = 0;
            int peak = 0;
            for (uint32_t k = first; k < first + count; ++k) {
                sum += values[k];
                peak = std::max(peak, std::abs(values[k]));
            }
            ASSERT_GT(peak, 0) << "instrument " << i + 1;
            const double mean = static_cast<double>(sum) / count;
            // The limit scales with the sample's height: at a peak of 120 the mean may be off by
            // at most 0.6.
            EXPECT_LE(std::fabs(mean), 0.005 * peak)
                << "instrument " << i + 1 << ": mean " << mean << ", peak " << peak;
            ++checked;
        }
    EXPECT_EQ(checked, 17);
}

}  // namespace
