// The title logo, stored in four planes, unpacked once into LogoImage and
// drawn on every frame.
#pragma once

void UnpackLogo();
// Fills the first 3200 bytes of the ScreenBuffer with 0 and copies the
// LogoImage to row 5, column 5 as one block.
void DrawLogo();
