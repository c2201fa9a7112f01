// The intro's host in its tests: the palette upload is counted, not shown.
#include "fixture.h"
#include "intro/host.h"

namespace introtest {
int PaletteUploads = 0;
}

void UploadPalette() { ++introtest::PaletteUploads; }
