// The title logo from its four planes into one chunky image.
#include "intro/logo.h"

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
