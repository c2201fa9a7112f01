/*
 * Packs bytes into literals and back references, choosing tokens by total bit cost rather than
 * greedily. PackBytes links equal byte pairs, prices the tokens from the end backwards, then
 * writes them forwards through StreamWriter. GammaBits and MatchBits must count exactly the bits
 * that are written, or the choices go wrong. The stream carries no length or end mark.
 */
#include "tools/pack/packer.h"

#include <algorithm>
#include <limits>

namespace {

constexpr size_t MinMatch = 2;
constexpr size_t MaxChain = 4096;     // earlier positions tried per position
constexpr size_t LongEnough = 4096;   // a match this long ends the search
constexpr uint32_t LiteralBits = 9;

uint32_t GammaBits(size_t value) {
    uint32_t bits = 1;
    while (value > 1) {
        value >>= 1;
        bits += 2;
    }
    return bits;
}

// Offset 300 with length 4 costs 1 + 3 + 8 + 3 = 15 bits, against 36 for four literals.
uint32_t MatchBits(size_t offset, size_t length) {
    return 1 + GammaBits((offset - 1) / 256 + 1) + 8 + GammaBits(length - 1);
}

class StreamWriter {
public:
    void Bit(uint32_t bit) {
        // The flag byte is reserved when its first bit is needed, so whole bytes written meanwhile
        // land after it.
        if (mask_ == 0) {
            flagAt_ = out_.size();
            out_.push_back(0);
            mask_ = 0x80;
        }
        if (bit != 0) out_[flagAt_] = static_cast<uint8_t>(out_[flagAt_] | mask_);
        mask_ >>= 1;
    }
    void Byte(uint32_t byte) { out_.push_back(static_cast<uint8_t>(byte)); }
    // Needs value >= 1; 5 is written as 0 0, 0 1, 1: each bit below the top one follows a 0, and a
    // 1 ends it.
    void Gamma(size_t value) {
        int top = 0;
        while ((value >> (top + 1)) != 0) ++top;
        for (int b = top - 1; b >= 0; --b) {
            Bit(0);
            Bit(static_cast<uint32_t>(value >> b) & 1);
        }
        Bit(1);
    }
    std::vector<uint8_t> Take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
    size_t flagAt_ = 0;
    uint32_t mask_ = 0;
};

}  // namespace

std::vector<uint8_t> PackBytes(const uint8_t* data, size_t size) {
    // Earlier positions with the same two leading bytes, most recent first.
    std::vector<size_t> previous(size, std::numeric_limits<size_t>::max());
    {
        std::vector<size_t> head(65536, std::numeric_limits<size_t>::max());
        for (size_t i = 0; i + 1 < size; ++i) {
            const uint32_t key = static_cast<uint32_t>(data[i]) << 8 | data[i + 1];
            previous[i] = head[key];
            head[key] = i;
        }
    }

    // cost[i]: fewest bits for bytes i..size-1; choice[i]: the first token.
    std::vector<uint64_t> cost(size + 1, 0);
    std::vector<size_t> length(size, 1), offset(size, 0);
    // Runs backwards because cost[i] needs the final costs of later positions.
    for (size_t i = size; i-- > 0;) {
        cost[i] = LiteralBits + cost[i + 1];
        size_t longest = MinMatch - 1;  // lengths up to this are covered by a nearer offset
        size_t tried = 0;
        for (size_t j = previous[i]; j != std::numeric_limits<size_t>::max() && tried < MaxChain;
             j = previous[j], ++tried) {
            // The match may run past i into its own output, so unpacking must copy byte by byte,
            // forwards.
            size_t n = 0;
            while (i + n < size && data[j + n] == data[i + n]) ++n;
            if (n <= longest) continue;
            const size_t back = i - j;
            // Shorter lengths are priced too, since stopping early can make the rest cheaper.
            for (size_t l = longest + 1; l <= n; ++l) {
                const uint64_t c = MatchBits(back, l) + cost[i + l];
                if (c < cost[i]) {
                    cost[i] = c;
                    length[i] = l;
                    offset[i] = back;
                }
            }
            longest = n;
            if (longest >= LongEnough || i + longest == size) break;
        }
    }

    StreamWriter writer;
    for (size_t i = 0; i < size;) {
        if (length[i] == 1) {
            writer.Bit(0);
            writer.Byte(data[i]);
            ++i;
        } else {
            writer.Bit(1);
            writer.Gamma((offset[i] - 1) / 256 + 1);
            writer.Byte((offset[i] - 1) % 256);
            writer.Gamma(length[i] - 1);
            i += length[i];
        }
    }
    return writer.Take();
}
