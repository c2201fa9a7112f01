// The committed packed streams against the plain built-in data they stand
// for in the Windows build, whole, cut short and with bits changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/packed/packed_streams.h"
#include "assets/packed/unpack.h"
#include "tests/pack/guarded_target.h"
#include "tools/pack/built_in_items.h"
#include "tools/pack/packer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the decoder over the committed streams and over fresh output of the packer, and compares
// the results with the plain items. Every decode goes through DecodeInto, which also checks the
// guards around the target, so even the tests of refused input catch stray writes. Streams and
// items are paired by index alone, which is why their counts must match and their order must
// agree.
static_assert(PackedItemCount == BuiltInItemCount, "one stream per built-in item");

Bytes StreamBytes(const PackedStream& stream) {
    return Bytes(stream.bytes, stream.bytes + stream.size);
}

Bytes ItemBytes(const BuiltInItem& item) { return Bytes(item.bytes, item.bytes + item.size); }

// Decodes from a buffer of the stream's exact size (a sanitizer build sees
// any read past it); fails the test if the decoder wrote outside its target.
bool DecodeInto(const Bytes& stream, GuardedTarget& target) {
    const Bytes exact(stream);
    const bool accepted = UnpackStream(exact.data(), exact.size(), target.data(), target.size());
    EXPECT_TRUE(target.GuardsIntact());
    return accepted;
}

TEST(PackedStreams, EveryItemUnpacksToItsBuiltInBytes) {
    for (size_t i = 0; i < BuiltInItemCount; ++i) {
        const BuiltInItem& item = BuiltInItems[i];
        SCOPED_TRACE(item.name);
        const PackedStream& stream = PackedStreams[i];
        EXPECT_EQ(stream.unpackedSize, item.size);
        EXPECT_LT(stream.size, item.size);
        GuardedTarget target(item.size);
        EXPECT_TRUE(DecodeInto(StreamBytes(stream), target));
        EXPECT_EQ(target.Contents(), ItemBytes(item));
    }
}

TEST(PackedStreams, EveryItemRoundTripsThroughThePacker) {
    for (const BuiltInItem& item : BuiltInItems) {
        SCOPED_TRACE(item.name);
        GuardedTarget target(item.size);
        // Packs the item afresh, so this checks that packer and decoder agree, whatever the
        // committed streams hold.
        EXPECT_TRUE(DecodeInto(PackBytes(item.bytes, item.size), target));
        EXPECT_EQ(target.Contents(), ItemBytes(item));
    }
}

TEST(PackedStreams, WrongTargetSizesAreRefused) {
    for (size_t i = 0; i < BuiltInItemCount; ++i) {
        SCOPED_TRACE(BuiltInItems[i].name);
        const Bytes stream = StreamBytes(PackedStreams[i]);
        // One byte too few or too many must be refused, so a stream fits its exact size only. A
        // target of size 0 still has a valid pointer, to the guard behind it.
        for (const size_t size : {size_t{0}, size_t{1}, BuiltInItems[i].size - 1, BuiltInItems[i].size + 1}) {
            GuardedTarget target(size);
            EXPECT_FALSE(DecodeInto(stream, target)) << "target of " << size;
        }
    }
}

TEST(PackedStreams, EveryTruncationIsRefusedAndClearsTheTarget) {
    for (size_t i = 0; i < BuiltInItemCount; ++i) {
        SCOPED_TRACE(BuiltInItems[i].name);
        const Bytes stream = StreamBytes(PackedStreams[i]);
        const Bytes zeros(BuiltInItems[i].size, 0);
        // The cuts run from an empty stream to one that lacks only its last byte.
        for (size_t cut = 0; cut < stream.size(); ++cut) {
            GuardedTarget target(BuiltInItems[i].size);
            ASSERT_FALSE(DecodeInto(Bytes(stream.begin(), stream.begin() + cut), target)) << cut;
            // The target starts out filled with the guard byte 0xA5, so zeros here show that the
            // decoder cleared it, including any part it had already written.
            ASSERT_EQ(target.Contents(), zeros) << cut;
        }
    }
}

TEST(PackedStreams, ChangedBitsNeverWriteOutsideTheTarget) {
    for (size_t i = 0; i < BuiltInItemCount; ++i) {
        SCOPED_TRACE(BuiltInItems[i].name);
        const Bytes stream = StreamBytes(PackedStreams[i]);
        size_t refused = 0;
        for (size_t at = 0; at < stream.size(); ++at) {
            Bytes changed = stream;
            // Flips one bit per byte, moving up a bit each time: bit 0 of byte 0, bit 1 of byte 1,
            // and bit 0 again at byte 8.
            changed[at] = static_cast<uint8_t>(changed[at] ^ (1u << (at % 8)));
            GuardedTarget target(BuiltInItems[i].size);
            // An accepted stream may decode to other contents, so only the guards are checked for
            // it; a refused one must also leave zeros.
            if (!DecodeInto(changed, target)) {
                ++refused;
                ASSERT_EQ(target.Contents(), Bytes(BuiltInItems[i].size, 0)) << at;
            }
        }
        // A changed literal still decodes; most changes to the codes do not.
        EXPECT_GT(refused, 0u);
    }
}

}  // namespace
