// A bounded reader over a module image. Offsets are 64-bit so that sums of
// fields from the file cannot wrap; whatever lies outside the image reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct ImageReader {
    const uint8_t* data;
    uint64_t size;

    bool Holds(uint64_t offset, uint64_t bytes) const {
        return offset <= size && bytes <= size - offset;
    }
    // Bytes of the image from offset on (0 past its end).
    uint64_t Remaining(uint64_t offset) const { return offset < size ? size - offset : 0; }
    uint8_t U8(uint64_t offset) const { return offset < size ? data[offset] : 0; }
    uint16_t U16(uint64_t offset) const {
        return static_cast<uint16_t>(U8(offset) | (U8(offset + 1) << 8));
    }
    uint32_t U32(uint64_t offset) const {
        return static_cast<uint32_t>(U16(offset)) | (static_cast<uint32_t>(U16(offset + 2)) << 16);
    }
};
