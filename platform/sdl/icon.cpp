/*
 * Turns the first image of an icon directory into 32x32 ARGB pixels without allocating memory.
 * DecodeIcon checks the directory, then the image's header, then the full extent of palette,
 * colour rows and mask. It writes argb only after that, so a false return leaves the caller's
 * array untouched. Numbers are put together byte by byte, low byte first, so the data needs no
 * alignment.
 */
#include "platform/sdl/icon.h"

namespace sdlhost {

namespace {

constexpr size_t DirectoryBytes = 6;
constexpr size_t EntryBytes = 16;
constexpr size_t InfoHeaderBytes = 40;

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

}  // namespace

bool DecodeIcon(const uint8_t* ico, size_t size, uint32_t (&argb)[IconSize * IconSize]) {
    if (ico == nullptr || size < DirectoryBytes + EntryBytes) return false;
    if (Read16(ico) != 0 || Read16(ico + 2) != 1 || Read16(ico + 4) < 1) return false;
    const uint8_t* entry = ico + DirectoryBytes;
    const uint32_t imageBytes = Read32(entry + 8);
    const uint32_t offset = Read32(entry + 12);
    // Testing offset first keeps size - offset from wrapping around.
    if (offset > size || imageBytes > size - offset || imageBytes < InfoHeaderBytes) return false;
    const uint8_t* image = ico + offset;
    const uint32_t headerBytes = Read32(image);
    const int32_t width = int32_t(Read32(image + 4));
    const int32_t height = int32_t(Read32(image + 8));  // colour rows and mask rows
    const uint32_t bits = Read16(image + 14);
    if (headerBytes < InfoHeaderBytes || width != IconSize || height != 2 * IconSize ||
        (bits != 4 && bits != 8) || Read32(image + 16) != 0) {
        return false;
    }
    const uint32_t colours = 1u << bits;
    const size_t paletteAt = headerBytes;
    const size_t pixelsAt = paletteAt + 4 * size_t{colours};
    const size_t rowBytes = IconSize * bits / 8;  // 16 or 32: already a multiple of 4
    const size_t maskAt = pixelsAt + rowBytes * IconSize;
    const size_t maskRowBytes = 4;  // 32 bits, padded to 32
    // With a 40-byte header, 8 bits need 40 + 1024 + 1024 + 128 = 2216 bytes, 4 bits 40 + 64 + 512
    // + 128 = 744.
    if (maskAt + maskRowBytes * IconSize > imageBytes) return false;

    for (int y = 0; y < IconSize; ++y) {
        const int stored = IconSize - 1 - y;  // rows are kept from the bottom up
        const uint8_t* row = image + pixelsAt + rowBytes * stored;
        const uint8_t* mask = image + maskAt + maskRowBytes * stored;
        for (int x = 0; x < IconSize; ++x) {
            // At 4 bits the left pixel is the high nibble: 0x3A gives index 3, then 10.
            uint32_t index = bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
            const uint8_t* bgr = image + paletteAt + 4 * size_t{index};
            // The top bit is the leftmost pixel: x = 10 tests bit 5 of byte 1.
            const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
            argb[y * IconSize + x] = (transparent ? 0u : 0xFF000000u) | uint32_t(bgr[2]) << 16 |
                                     uint32_t(bgr[1]) << 8 | bgr[0];
        }
    }
    return true;
}

}  // namespace sdlhost
