// What the intro asks of the program that runs it. The intro declares it;
// the host defines it.
#pragma once

// All 256 CurrentPalette entries to the display, at once. Called on every
// frame in which a fade works on the CurrentPalette.
void UploadPalette();
