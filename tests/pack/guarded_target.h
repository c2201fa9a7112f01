// A decoder target with guard bytes on both sides, to see writes outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Puts 64 known bytes before and after a buffer, so that a write just outside it shows up. The
// decoder gets data() and size(); afterwards GuardsIntact compares both guards.
class GuardedTarget {
public:
    static constexpr size_t Guard = 64;
    static constexpr uint8_t GuardByte = 0xA5;

    explicit GuardedTarget(size_t size) : size_(size), bytes_(size + 2 * Guard, GuardByte) {}
    uint8_t* data() { return bytes_.data() + Guard; }
    size_t size() const { return size_; }
    std::vector<uint8_t> Contents() const {
        return std::vector<uint8_t>(bytes_.begin() + Guard, bytes_.begin() + Guard + size_);
    }
    bool GuardsIntact() const {
        // Index Guard + size_ is the first byte after the target.
        for (size_t i = 0; i < Guard; ++i) {
            if (bytes_[i] != GuardByte || bytes_[Guard + size_ + i] != GuardByte) return false;
        }
        return true;
    }

private:
    size_t size_;
    std::vector<uint8_t> bytes_;
};
