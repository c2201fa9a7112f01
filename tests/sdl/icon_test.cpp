// The built-in icon as the SDL window shows it, and icon images it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "assets/assets.h"
#include "platform/sdl/icon.h"

namespace {

using sdlhost::DecodeIcon;
using sdlhost::IconSize;

// Decodes the built-in icon into ARGB pixels and checks its corners and how much of it is opaque,
// then feeds DecodeIcon damaged copies and no data at all, which it must turn down.
TEST(Icon, TheBuiltInIconDecodesWithTransparentCorners) {
    uint32_t argb[IconSize * IconSize];
    ASSERT_TRUE(DecodeIcon(IconImage, IconImageSize, argb));
    EXPECT_EQ(argb[0] >> 24, 0u) << "top-left corner see-through";
    EXPECT_EQ(argb[IconSize * IconSize - 1] >> 24, 0u) << "bottom-right corner see-through";
    size_t opaque = 0;
    // Only full alpha counts; half-transparent edge pixels do not.
    for (uint32_t p : argb) opaque += (p >> 24) == 0xFF;
    EXPECT_GT(opaque, size_t(IconSize * IconSize / 4)) << "a picture, not an empty square";
}

TEST(Icon, ShortOrForeignImagesAreRefusedWithinTheirBytes) {
    std::vector<uint8_t> image(IconImage, IconImage + IconImageSize);
    uint32_t argb[IconSize * IconSize];
    for (size_t cut = 0; cut < image.size(); cut += 37) {
        // Each prefix gets its own allocation, so a read past the cut leaves the vector instead of
        // quietly finding the rest of the icon. The first cut is 0 bytes.
        std::vector<uint8_t> shorter(image.begin(), image.begin() + cut);
        EXPECT_FALSE(DecodeIcon(shorter.data(), shorter.size(), argb)) << cut << " bytes";
    }
    std::vector<uint8_t> offsetOutside = image;
    offsetOutside[18] = 0xFF;  // image offset far past the end
    EXPECT_FALSE(DecodeIcon(offsetOutside.data(), offsetOutside.size(), argb));
    std::vector<uint8_t> notAnIcon = image;
    notAnIcon[2] = 2;  // a cursor file
    EXPECT_FALSE(DecodeIcon(notAnIcon.data(), notAnIcon.size(), argb));
    EXPECT_FALSE(DecodeIcon(nullptr, 0, argb));
}

}  // namespace
