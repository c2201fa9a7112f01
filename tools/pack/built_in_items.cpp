#include "tools/pack/built_in_items.h"

#include "assets/assets.h"

// The large items first; the small ones still halve.
const BuiltInItem BuiltInItems[BuiltInItemCount] = {
    {"ModuleImage", ModuleImage, ModuleImageSize},
    {"LogoPlanes", LogoPlanes, sizeof(LogoPlanes)},
    {"IntroFont", IntroFont, sizeof(IntroFont)},
    {"SourcePalette", SourcePalette, sizeof(SourcePalette)},
    {"PageText", PageText, sizeof(PageText)},
    {"TickerText", reinterpret_cast<const uint8_t*>(TickerText), TickerTextLength + 1},
    {"LoaderFont", LoaderFont, sizeof(LoaderFont)},
};
