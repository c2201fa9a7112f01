// The title logo: from its four planes into one chunky image, and from that
// image onto the screen.
#include "intro/logo.h"

#include <cstring>

#include "assets/assets.h"
#include "intro/state.h"

static_assert(sizeof(LogoPlanes) == 4 * LogoPlaneBytes, "four planes of 80 x 46 bytes");

// Plane p holds the pixels whose column is p mod 4, so byte i of plane p is
// pixel 4i + p of the row-major image.
void UnpackLogo() {
    for (int i = 0; i < LogoPlaneBytes; ++i) {
        for (int p = 0; p < 4; ++p) {
            LogoImage[4 * i + p] = LogoPlanes[p * LogoPlaneBytes + i];
        }
    }
}

void DrawLogo() {
    std::memset(ScreenBuffer, 0, LogoClearBytes);
    // One block: each logo row's last five pixels spill into columns 0 to 4
    // of the next screen row, which the logo keeps as background.
    std::memcpy(ScreenBuffer + LogoScreenOffset, LogoImage, LogoBytes);
}
