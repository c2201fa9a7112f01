// The built-in items of the packed build: storage, and the one unpacking at
// start-up that fills it (the plain arrays of assets/ are not linked).
#include "assets/assets.h"
#include "assets/packed/packed_streams.h"
#include "assets/packed/unpack.h"

uint8_t ModuleImage[ModuleImageUnpackedSize];
const size_t ModuleImageSize = ModuleImageUnpackedSize;
uint8_t LogoPlanes[4 * 3680];
uint8_t IntroFont[3024];
uint8_t SourcePalette[768];
uint8_t PageText[491];
char TickerText[TickerTextUnpackedSize];
const size_t TickerTextLength = TickerTextUnpackedSize - 1;
uint8_t LoaderFont[420];

namespace {

struct UnpackTarget {
    PackedItem item;
    void* bytes;
    size_t size;
};

const UnpackTarget Targets[] = {
    {PackedModuleImage, ModuleImage, sizeof(ModuleImage)},
    {PackedLogoPlanes, LogoPlanes, sizeof(LogoPlanes)},
    {PackedIntroFont, IntroFont, sizeof(IntroFont)},
    {PackedSourcePalette, SourcePalette, sizeof(SourcePalette)},
    {PackedPageText, PageText, sizeof(PageText)},
    {PackedTickerText, TickerText, sizeof(TickerText)},
    {PackedLoaderFont, LoaderFont, sizeof(LoaderFont)},
};
static_assert(sizeof(Targets) / sizeof(Targets[0]) == PackedItemCount, "one target per item");
static_assert(sizeof(LogoPlanes) == LogoPlanesUnpackedSize, "logo planes size");
static_assert(sizeof(IntroFont) == IntroFontUnpackedSize, "intro font size");
static_assert(sizeof(SourcePalette) == SourcePaletteUnpackedSize, "palette size");
static_assert(sizeof(PageText) == PageTextUnpackedSize, "page text size");
static_assert(sizeof(LoaderFont) == LoaderFontUnpackedSize, "loader font size");

}  // namespace

// The committed streams are checked against the plain data by the native
// tests, so none fails here; one that did would leave its item all zero (a
// silent intro for the module, as a refused load does).
void UnpackBuiltInData() {
    for (const UnpackTarget& target : Targets) {
        const PackedStream& stream = PackedStreams[target.item];
        UnpackStream(stream.bytes, stream.size, static_cast<uint8_t*>(target.bytes), target.size);
    }
}
