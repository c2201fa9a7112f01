// Colour fills of a surface, checked as the platform checks them.
#include "platform/emulation/colour_fill.h"

#include <cstring>

#include "platform/emulation/results.h"

namespace emulation {

plat::HRESULT ColourFill(uint8_t* pixels, int32_t pitch, uint32_t width, uint32_t height, bool lost, bool locked,
                         plat::RECT* destination, plat::LPDIRECTDRAWSURFACE source, plat::RECT* sourceRect,
                         plat::DWORD flags, plat::DDBLTFX* effects) {
    if ((flags & plat::DDBLT_COLORFILL) == 0 || source != nullptr || sourceRect != nullptr || effects == nullptr ||
        effects->dwSize != plat::BltEffectsSize) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost) return plat::DDERR_SURFACELOST;
    if (locked) return DDERR_SURFACEBUSY;
    plat::RECT area{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    if (destination != nullptr) {
        area = *destination;
        if (area.left < 0 || area.top < 0 || area.right > static_cast<int32_t>(width) ||
            area.bottom > static_cast<int32_t>(height) || area.left > area.right || area.top > area.bottom) {
            return DDERR_INVALIDPARAMS;
        }
    }
    const uint8_t colour = static_cast<uint8_t>(effects->dwFillColor);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        std::memset(pixels + size_t(y) * size_t(pitch) + area.left, colour, size_t(area.right - area.left));
    }
    return plat::DD_OK;
}

}  // namespace emulation
