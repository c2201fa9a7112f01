// The executable's icon (resource 200 on Windows) for the SDL window.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sdlhost {

constexpr int IconSize = 32;

// Decodes a .ico image holding a 32x32 icon of 4 or 8 bits per pixel into
// ARGB pixels, rows from the top; transparent where the AND mask is set.
// Every read is bounded by size; false for anything else or a short image.
bool DecodeIcon(const uint8_t* ico, size_t size, uint32_t (&argb)[IconSize * IconSize]);

}  // namespace sdlhost
