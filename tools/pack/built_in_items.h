// The built-in items that the Windows build carries packed, in the order of
// the generated PackedItem numbers, with their plain bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct BuiltInItem {
    const char* name;      // the item's symbol in assets/assets.h
    const uint8_t* bytes;  // the plain data
    size_t size;           // bytes, a terminating 0 included
};

constexpr size_t BuiltInItemCount = 7;
extern const BuiltInItem BuiltInItems[BuiltInItemCount];
