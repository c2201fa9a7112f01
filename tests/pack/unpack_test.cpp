// The decoder on streams the packer makes from made-up data, and on broken
// streams: it refuses them, clears its target and never writes outside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "assets/packed/unpack.h"
#include "tests/pack/guarded_target.h"
#include "tools/pack/packer.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded {
    bool accepted;
    Bytes contents;
    bool guardsIntact;
};

// The stream is copied into a buffer of its exact size so that a sanitizer
// build sees any read past it.
Decoded Decode(const Bytes& stream, size_t targetSize) {
    const Bytes exact(stream);
    GuardedTarget target(targetSize);
    const bool accepted =
        UnpackStream(exact.empty() ? nullptr : exact.data(), exact.size(), target.data(), targetSize);
    return {accepted, target.Contents(), target.GuardsIntact()};
}

Bytes Random(size_t size, uint32_t seed, uint32_t alphabet) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % alphabet);
    return bytes;
}

struct RoundTripCase {
    const char* name;
    Bytes data;
};

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"one byte", {42}});
    cases.push_back({"two equal bytes", {7, 7}});
    cases.push_back({"long zero run", Bytes(20000, 0)});
    cases.push_back({"random bytes", Random(5000, 1, 256)});
    cases.push_back({"four symbols", Random(8000, 2, 4)});
    Bytes pattern;
    for (int i = 0; i < 9000; ++i) pattern.push_back(static_cast<uint8_t>(i % 80 < 70 ? i % 7 : i));
    cases.push_back({"rows of a picture", pattern});
    // Repeats far back: offsets above 65536 need long gamma codes.
    Bytes far = Random(70000, 3, 256);
    const Bytes head(far.begin(), far.begin() + 3000);
    far.insert(far.end(), head.begin(), head.end());
    cases.push_back({"repeat 70000 bytes back", far});
    return cases;
}

TEST(PackRoundTrip, EveryMadeUpInputComesBackExactly) {
    for (const RoundTripCase& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        const Bytes stream = PackBytes(c.data.data(), c.data.size());
        // Never worse than all literals: 9 bits a byte.
        EXPECT_LE(stream.size(), c.data.size() + (c.data.size() + 7) / 8);
        const Decoded decoded = Decode(stream, c.data.size());
        EXPECT_TRUE(decoded.accepted);
        EXPECT_EQ(decoded.contents, c.data);
        EXPECT_TRUE(decoded.guardsIntact);
    }
}

TEST(PackRoundTrip, RepetitiveDataShrinks) {
    const Bytes zeros(20000, 0);
    EXPECT_LT(PackBytes(zeros.data(), zeros.size()).size(), 64u);
    // Four symbols carry 2 bits a byte; the packer gets within a third of it.
    const Bytes symbols = Random(8000, 2, 4);
    EXPECT_LT(PackBytes(symbols.data(), symbols.size()).size(), symbols.size() * 3 / 8);
}

// Streams written by hand, bit by bit (flag bytes highest bit first).
struct BrokenCase {
    const char* name;
    Bytes stream;
    size_t targetSize;
    bool accepted;
};

// 0 'a' (literal), 1 1 0x00 (offset 1), 0 1 1 (gamma 3: length 4): "aaaaa".
const Bytes FiveA = {0x6C, 'a', 0x00};

TEST(UnpackStream, HandWrittenStreams) {
    const BrokenCase cases[] = {
        {"empty stream, empty target", {}, 0, true},
        {"empty stream, one byte wanted", {}, 1, false},
        {"a byte left over with nothing wanted", {0x00}, 0, false},
        {"one literal", {0x00, 'a'}, 1, true},
        {"literal byte missing", {0x00}, 1, false},
        {"a byte after the end", {0x00, 'a', 0x00}, 1, false},
        {"copy exactly to the end", FiveA, 5, true},
        {"copy past the end of the target", FiveA, 3, false},
        {"copy one past the end", FiveA, 4, false},
        {"stream ends before the target is full", FiveA, 6, false},
        {"copy before any output", {0xE0, 0x00}, 4, false},
        {"offset beyond what was made", {0x58, 'a', 0x01}, 5, false},
        {"gamma code without an end", {0x40, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1 << 20, false},
        {"length code without an end", {0x70, 'a', 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1 << 20, false},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Decode(c.stream, c.targetSize);
        EXPECT_EQ(decoded.accepted, c.accepted);
        EXPECT_TRUE(decoded.guardsIntact);
        if (!c.accepted) EXPECT_EQ(decoded.contents, Bytes(c.targetSize, 0)) << "target cleared";
    }
    EXPECT_EQ(Decode(FiveA, 5).contents, Bytes(5, 'a'));
}

TEST(UnpackStream, RandomStreamsNeverWriteOutside) {
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        const Bytes stream = Random(random() % 64, random(), 256);
        const size_t targetSize = random() % 300;
        const Decoded decoded = Decode(stream, targetSize);
        ASSERT_TRUE(decoded.guardsIntact) << "stream " << i;
        if (!decoded.accepted) ASSERT_EQ(decoded.contents, Bytes(targetSize, 0));
    }
}

}  // namespace
