// Stand-in intro schedule until the effects are written.
#include "intro/intro.h"
#include "shell/shared.h"

uint8_t ScreenBuffer[ScreenWidth * ScreenHeight];

void IntroPrepare() {
    Display.targetPixels = ScreenBuffer;
    Display.targetOffset = 0;
    Display.targetPitch = 320;
    Display.targetWidth = 320;
    Display.targetHeight = 240;
    Display.targetBits = 8;
    Display.inkIndex = 255;
    Display.paperIndex = 1;
}

void IntroFrame() {}
