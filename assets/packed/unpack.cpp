// The stream format is described in unpack.h.
#include "assets/packed/unpack.h"

#include <cstring>

namespace {

struct StreamReader {
    const uint8_t* next;
    const uint8_t* end;
    uint32_t flags;  // the current flag byte
    uint32_t mask;   // its next bit; 0: take a new flag byte
    bool failed;     // a read ran past the end
};

uint32_t ReadByte(StreamReader& reader) {
    if (reader.next == reader.end) {
        reader.failed = true;
        return 0;
    }
    return *reader.next++;
}

uint32_t ReadBit(StreamReader& reader) {
    if (reader.mask == 0) {
        reader.flags = ReadByte(reader);
        reader.mask = 0x80;
    }
    const uint32_t bit = (reader.flags & reader.mask) != 0 ? 1 : 0;
    reader.mask >>= 1;
    return bit;
}

// A gamma-coded value; 0 when it would pass limit, which no valid stream
// writes (so a run of 0 bits ends early instead of overflowing) or when the
// stream ends inside it.
size_t ReadGamma(StreamReader& reader, size_t limit) {
    size_t value = 1;
    while (ReadBit(reader) == 0) {
        if (value > limit / 2) return 0;
        value = 2 * value + ReadBit(reader);
    }
    return value <= limit && !reader.failed ? value : 0;
}

}  // namespace

bool UnpackStream(const uint8_t* stream, size_t streamSize, uint8_t* target, size_t targetSize) {
    StreamReader reader = {stream, stream + streamSize, 0, 0, false};
    size_t made = 0;
    while (made < targetSize) {
        if (ReadBit(reader) == 0) {
            target[made++] = static_cast<uint8_t>(ReadByte(reader));
        } else {
            const size_t high = ReadGamma(reader, made / 256 + 1);
            const size_t offset = (high - 1) * 256 + ReadByte(reader) + 1;
            const size_t length = ReadGamma(reader, targetSize - made - 1) + 1;
            if (high == 0 || length == 1 || offset > made) break;
            for (size_t i = 0; i < length; ++i, ++made) target[made] = target[made - offset];
        }
        if (reader.failed) break;
    }
    if (made == targetSize && !reader.failed && reader.next == reader.end) return true;
    std::memset(target, 0, targetSize);
    return false;
}
