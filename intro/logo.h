// The title logo, stored in four planes, unpacked once into LogoImage.
#pragma once

void UnpackLogo();
