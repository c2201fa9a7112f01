// The virtual DirectDraw: objects by handle, the table modes, the primary
// surface with the backend's layout, palettes with reference counts, and the
// present hooks at Unlock, colour fill and vertical blank.
#include "platform/emulation/display.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/emulation/colour_fill.h"
#include "platform/emulation/faults.h"
#include "platform/emulation/handles.h"
#include "platform/emulation/messages.h"
#include "platform/emulation/trace.h"
#include "platform/emulation/results.h"

namespace plat {

// Keeps DirectDraw's objects in three handle tables and turns each platform call into checks, a
// state change and, where the primary surface's picture is finished, a call to a present hook. A
// program has to set an exclusive cooperative level and then a table mode before it can create the
// surface, which takes its size from that mode. An unknown handle is answered with
// DDERR_INVALIDOBJECT, or with 0 by the release calls. gPrimary points at an object the surface
// table owns, so each path that frees that object also clears the pointer.
struct IDirectDraw {
    uint32_t references = 1;
    HWND window = nullptr;
    DWORD level = 0;
    bool levelSet = false;
    DWORD width = 0, height = 0, bits = 0;  // 0: the desktop's mode, never changed
};

// The count starts at 1 for the handle given to the program, and each surface the palette is set
// on adds one. The owner decides when the palette goes regardless of that count: with the last
// reference to its DirectDraw.
struct IDirectDrawPalette {
    IDirectDraw* owner = nullptr;
    uint32_t references = 1;
    PALETTEENTRY entries[256]{};
};

// The memory is pitch x height bytes, sized once at creation, so lockedAt stays valid as long as
// the surface lives. While lost is set, Lock and Blt are refused, but Unlock still works.
struct IDirectDrawSurface {
    IDirectDraw* owner = nullptr;
    uint32_t references = 1;
    DWORD width = 0, height = 0;
    int32_t pitch = 0;
    uint8_t filler = 0;
    std::vector<uint8_t> memory;
    uint8_t* lockedAt = nullptr;  // what Lock handed out; null while unlocked
    bool lost = false;
    IDirectDrawPalette* palette = nullptr;
};

}  // namespace plat

namespace emulation {
namespace {

using namespace plat;

constexpr DWORD DdsdHeight = 0x2, DdsdWidth = 0x4, DdsdPitch = 0x8, DdsdLpSurface = 0x800;
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = DirectDrawResult(212);

// The modes a DirectDraw display of its time took for this program, and
// those of them the run refuses.
constexpr DisplayMode TableModes[] = {{320, 240, 8}, {640, 480, 8}};
constexpr size_t TableModeCount = sizeof TableModes / sizeof TableModes[0];
bool gRefused[TableModeCount] = {};

HandleTable<IDirectDraw> gDraws;
HandleTable<IDirectDrawSurface> gSurfaces;
HandleTable<IDirectDrawPalette> gPalettes;
// Doubles as the rule that there is one primary at most: CreateSurface refuses while this is set.
IDirectDrawSurface* gPrimary = nullptr;  // the object, not its handle
// Used for a surface without a palette, whose picture therefore expands to opaque black whatever
// its pixels hold.
const PALETTEENTRY gBlack[256] = {};

bool Offered(DWORD width, DWORD height, DWORD bits) {
    const DisplayMode asked{width, height, bits};
    for (size_t i = 0; i < TableModeCount; ++i) {
        if (ListsMode(&TableModes[i], 1, asked)) return !gRefused[i];
    }
    return false;
}

// Digits up to the first character that is not one; false for none or past limit.
bool TakeNumber(const char*& at, const char* end, uint32_t limit, uint32_t& value) {
    const char* start = at;
    value = 0;
    while (at < end && *at >= '0' && *at <= '9') {
        // The limit is tested after every digit, so the value cannot wrap however long the text
        // is: with limit 65535 the largest intermediate value is 655359. Leading zeros are
        // accepted.
        value = value * 10 + static_cast<uint32_t>(*at++ - '0');
        if (value > limit) return false;
    }
    return at != start;
}

// Accepts null, for a surface that has no palette. The last reference frees the object, so the
// caller must not use the pointer afterwards.
void DropPaletteReference(IDirectDrawPalette* palette) {
    if (palette && --palette->references == 0) gPalettes.Free(gPalettes.HandleOf(palette));
}

// The picture borrows the surface's pixels and the palette's entries without copying them, so it
// must not outlive either.
Picture PictureOf(const IDirectDrawSurface& surface) {
    return Picture{surface.memory.data(), surface.pitch, surface.width, surface.height,
                   surface.palette ? surface.palette->entries : gBlack};
}

}  // namespace

// Accepts exactly three numbers separated by x or X: "640x480x8" gives {640, 480, 8}, while
// "640x480" and anything with trailing characters fail. The mode is written only on success.
bool ParseMode(const char* begin, const char* end, DisplayMode& mode) {
    constexpr uint32_t Limits[3] = {65535, 65535, 32};
    uint32_t parts[3];
    const char* at = begin;
    for (int i = 0; i < 3; ++i) {
        if (!TakeNumber(at, end, Limits[i], parts[i])) return false;
        // The end is tested before the character is read, because the text is bounded by end and
        // needs no terminator.
        if (i < 2 && (at == end || (*at != 'x' && *at != 'X'))) return false;
        if (i < 2) ++at;
    }
    if (at != end) return false;
    mode = DisplayMode{parts[0], parts[1], parts[2]};
    return true;
}

// Converts the palette once into 256 ready colours, so each pixel costs one lookup. The top byte
// is always 0xFF; with shifts 16, 8 and 0 for red, green and blue, an entry of 252, 0, 4 becomes
// 0xFFFC0004.
void ExpandPicture(const Picture& picture, ChannelShifts shifts, uint32_t* out, size_t outPitch) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& entry = picture.palette[i];
        colours[i] = 0xFF000000u | uint32_t(entry.peRed) << shifts.red | uint32_t(entry.peGreen) << shifts.green |
                     uint32_t(entry.peBlue) << shifts.blue;
    }
    for (uint32_t y = 0; y < picture.height; ++y) {
        // The two pitches differ in unit: the picture's counts bytes, outPitch counts 32-bit
        // pixels.
        const uint8_t* row = picture.pixels + ptrdiff_t(y) * picture.pitch;
        uint32_t* target = out + size_t(y) * outPitch;
        for (uint32_t x = 0; x < picture.width; ++x) target[x] = colours[row[x]];
    }
}

bool ListsMode(const DisplayMode* modes, size_t count, const DisplayMode& mode) {
    for (size_t i = 0; i < count; ++i) {
        if (modes[i].width == mode.width && modes[i].height == mode.height && modes[i].bits == mode.bits) return true;
    }
    return false;
}

// Without a primary surface the caller's picture is left as it was.
bool PrimaryPicture(Picture& picture) {
    if (!gPrimary) return false;
    picture = PictureOf(*gPrimary);
    return true;
}

// A width of 0 marks a DirectDraw that never set a mode, so the result is all zeros until one has.
// If several have, the last one visited wins.
DisplayMode CurrentMode() {
    DisplayMode mode{0, 0, 0};
    gDraws.ForEach([&](IDirectDraw*, const IDirectDraw& d) {
        if (d.width) mode = DisplayMode{d.width, d.height, d.bits};
    });
    return mode;
}

// Only the flag changes: the pixels stay until Restore refills them, and a lock already held can
// still be released with Unlock.
void LosePrimarySurface() {
    if (gPrimary) gPrimary->lost = true;
}

void RefuseMode(const DisplayMode& mode) {
    for (size_t i = 0; i < TableModeCount; ++i) gRefused[i] |= ListsMode(&TableModes[i], 1, mode);
}

void ResetDisplay() {
    std::fill(gRefused, gRefused + TableModeCount, false);
    gDraws.Clear();
    gSurfaces.Clear();
    gPalettes.Clear();
    gPrimary = nullptr;
}

DisplayCounts LiveDisplayObjects() { return DisplayCounts{gDraws.Count(), gSurfaces.Count(), gPalettes.Count()}; }

}  // namespace emulation

namespace plat {

using namespace emulation;

HRESULT DirectDrawCreate(const GUID* driver, LPDIRECTDRAW* directDraw, void* outer) {
    TraceCall("DirectDrawCreate");
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    // The output handle is already null here, so this and the later failures leave the caller with
    // null and not an old value.
    if (outer) return CLASS_E_NOAGGREGATION;
    if (driver) return DDERR_INVALIDPARAMS;  // the default display only
    // An injected failure comes first and skips DisplayOpened altogether.
    if (CallFails(FaultStep::DirectDrawCreate) || !DisplayOpened()) return DDERR_GENERIC;
    *directDraw = gDraws.Add(std::make_unique<IDirectDraw>());
    return DD_OK;
}

HRESULT IDirectDraw_SetCooperativeLevel(LPDIRECTDRAW drawHandle, HWND window, DWORD flags) {
    TraceCall("IDirectDraw_SetCooperativeLevel 0x%X", flags);
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return DDERR_INVALIDOBJECT;
    if (CallFails(FaultStep::SetCooperativeLevel)) return DDERR_GENERIC;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // Exclusive and fullscreen have to be given together or not at all.
    if (exclusive != ((flags & DDSCL_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
    if (exclusive && !WindowLive(window)) return DDERR_INVALIDPARAMS;  // exclusive mode needs a window
    // The backend is asked before anything is stored, so a refusal leaves the previous level in
    // force.
    if (exclusive && !DisplayTaken(window)) return DDERR_GENERIC;
    directDraw->window = window;
    directDraw->level = flags;
    directDraw->levelSet = true;
    return DD_OK;
}

HRESULT IDirectDraw_SetDisplayMode(LPDIRECTDRAW drawHandle, DWORD width, DWORD height, DWORD bitsPerPixel) {
    TraceCall("IDirectDraw_SetDisplayMode %u %u %u", width, height, bitsPerPixel);
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return DDERR_INVALIDOBJECT;
    // The level starts at 0, so this also catches a program that has set no cooperative level yet.
    if (!(directDraw->level & DDSCL_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
    if (CallFails(FaultStep::SetDisplayMode) || !Offered(width, height, bitsPerPixel)) return DDERR_UNSUPPORTED;
    // The mode is recorded only once the backend has accepted it. An existing surface keeps the
    // size it was created with.
    if (!DisplayModeSet(DisplayMode{width, height, bitsPerPixel})) return DDERR_GENERIC;
    directDraw->width = width;
    directDraw->height = height;
    directDraw->bits = bitsPerPixel;
    return DD_OK;
}

HRESULT IDirectDraw_CreateSurface(LPDIRECTDRAW drawHandle, DDSURFACEDESC* description, LPDIRECTDRAWSURFACE* surface,
                                  void* outer) {
    TraceCall("IDirectDraw_CreateSurface");
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return DDERR_INVALIDOBJECT;
    if (!surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!description || description->dwSize != SurfaceDescriptionSize) return DDERR_INVALIDPARAMS;
    if (!(description->dwFlags & DDSD_CAPS) || !(description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE)) {
        return DDERR_INVALIDPARAMS;  // only the primary surface is offered
    }
    if (gPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    if (CallFails(FaultStep::CreateSurface)) return DDERR_GENERIC;
    if (!directDraw->levelSet) return DDERR_NOCOOPERATIVELEVELSET;
    if (!directDraw->width) return DDERR_UNSUPPORTED;  // the desktop is not palettised here
    const SurfaceLayout layout = PrimaryLayout();
    auto made = std::make_unique<IDirectDrawSurface>();
    made->owner = directDraw;
    made->width = directDraw->width;
    made->height = directDraw->height;
    made->pitch = static_cast<int32_t>(directDraw->width) + layout.padding;
    made->filler = layout.filler;
    made->memory.assign(size_t(made->pitch) * made->height, layout.filler);
    gPrimary = made.get();
    *surface = gSurfaces.Add(std::move(made));
    return DD_OK;
}

HRESULT IDirectDraw_CreatePalette(LPDIRECTDRAW drawHandle, DWORD flags, const PALETTEENTRY* entries,
                                  LPDIRECTDRAWPALETTE* palette, void* outer) {
    TraceCall("IDirectDraw_CreatePalette 0x%X", flags);
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return DDERR_INVALIDOBJECT;
    if (!palette) return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!entries || !(flags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;
    if (CallFails(FaultStep::CreatePalette)) return DDERR_GENERIC;
    auto made = std::make_unique<IDirectDrawPalette>();
    made->owner = directDraw;
    // Always copies 256 entries, so the caller must supply that many, and may change its own array
    // afterwards.
    std::memcpy(made->entries, entries, sizeof made->entries);
    *palette = gPalettes.Add(std::move(made));
    return DD_OK;
}

HRESULT IDirectDraw_WaitForVerticalBlank(LPDIRECTDRAW drawHandle, DWORD flags, HANDLE event) {
    if (!gDraws.Find(drawHandle)) return DDERR_INVALIDOBJECT;
    if (flags == DDWAITVB_BLOCKBEGINEVENT) return DDERR_UNSUPPORTED;  // no blank events, as on the platform
    if (event || !(flags == DDWAITVB_BLOCKBEGIN || flags == DDWAITVB_BLOCKEND)) return DDERR_INVALIDPARAMS;
    // Any waiting is left to PresentPoint, which receives the flag and so can tell the begin of
    // the blank from its end.
    PresentPoint(flags);
    return DD_OK;
}

uint32_t IDirectDraw_Release(LPDIRECTDRAW drawHandle) {
    TraceCall("IDirectDraw_Release");
    IDirectDraw* directDraw = gDraws.Find(drawHandle);
    if (!directDraw) return 0;
    // Earlier releases only count down; the teardown below runs once, for the last reference.
    if (--directDraw->references) return directDraw->references;
    // The object takes what it made with it.
    gSurfaces.FreeIf([&](IDirectDrawSurface& s) {
        if (s.owner != directDraw) return false;
        // Surfaces go before palettes, so the palette is still in its table when its reference is
        // dropped.
        DropPaletteReference(s.palette);
        if (gPrimary == &s) gPrimary = nullptr;
        return true;
    });
    // A surface of another DirectDraw may be using one of this object's palettes. It is detached
    // first, because the palettes are freed next whatever their counts say.
    gSurfaces.ForEach([&](IDirectDrawSurface*, IDirectDrawSurface& s) {
        if (s.palette && s.palette->owner == directDraw) s.palette = nullptr;
    });
    gPalettes.FreeIf([&](const IDirectDrawPalette& p) { return p.owner == directDraw; });
    gDraws.Free(drawHandle);
    // Has to follow the Free above, or the count would still include this object.
    if (gDraws.Count() == 0) DisplayClosed();  // the desktop gets its mode back
    return 0;
}

HRESULT IDirectDrawSurface_Blt(LPDIRECTDRAWSURFACE surfaceHandle, RECT* destination, LPDIRECTDRAWSURFACE source,
                               RECT* sourceRect, DWORD flags, DDBLTFX* effects) {
    TraceCall("IDirectDrawSurface_Blt 0x%X fill %u", flags, effects ? effects->dwFillColor : 0);
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return DDERR_INVALIDOBJECT;
    const HRESULT filled = ColourFill(surface->memory.data(), surface->pitch, surface->width, surface->height,
                                      surface->lost, surface->lockedAt != nullptr, destination, source, sourceRect,
                                      flags, effects);
    // A fill is followed by no Unlock, so the primary is presented here, and only if the fill
    // succeeded.
    if (filled == DD_OK && surface == gPrimary) PresentFilled(PictureOf(*surface));
    return filled;
}

HRESULT IDirectDrawSurface_Lock(LPDIRECTDRAWSURFACE surfaceHandle, RECT* area, DDSURFACEDESC* description, DWORD flags,
                                HANDLE event) {
    (void)flags;  // DDLOCK_WAIT or not: the memory is never busy drawing
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return DDERR_INVALIDOBJECT;
    if (event || !description || description->dwSize != SurfaceDescriptionSize) return DDERR_INVALIDPARAMS;
    size_t offset = 0;
    if (area) {
        if (area->left < 0 || area->top < 0 || area->left > area->right || area->top > area->bottom ||
            area->right > int32_t(surface->width) || area->bottom > int32_t(surface->height)) {
            return DDERR_INVALIDPARAMS;
        }
        offset = size_t(area->top) * size_t(surface->pitch) + size_t(area->left);
    }
    if (CallFails(FaultStep::SurfaceLock)) return DDERR_SURFACELOST;
    if (surface->lost) return DDERR_SURFACELOST;
    if (surface->lockedAt) return DDERR_SURFACEBUSY;
    surface->lockedAt = surface->memory.data() + offset;
    description->dwFlags = DDSD_CAPS | DdsdHeight | DdsdWidth | DdsdPitch | DdsdLpSurface;
    description->dwWidth = surface->width;
    description->dwHeight = surface->height;
    description->lPitch = surface->pitch;
    description->lpSurface = surface->lockedAt;
    description->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return DD_OK;
}

HRESULT IDirectDrawSurface_Unlock(LPDIRECTDRAWSURFACE surfaceHandle, void* lockedAddress) {
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return DDERR_INVALIDOBJECT;
    if (!surface->lockedAt) return DDERR_NOTLOCKED;
    // Null is accepted for the one lock there can be; any other address must be exactly the one
    // Lock returned. A mismatch leaves the surface locked.
    if (lockedAddress && lockedAddress != surface->lockedAt) return DDERR_INVALIDPARAMS;
    // Cleared before the hook runs, so the surface already counts as unlocked while its picture is
    // presented.
    surface->lockedAt = nullptr;
    // The frame is what the viewer sees: these pixels through this palette.
    if (surface == gPrimary) PresentUnlocked(PictureOf(*surface));
    return DD_OK;
}

HRESULT IDirectDrawSurface_Restore(LPDIRECTDRAWSURFACE surfaceHandle) {
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return DDERR_INVALIDOBJECT;
    if (CallFails(FaultStep::SurfaceRestore)) return DDERR_GENERIC;
    // A restored surface comes back with every byte, padding included, set to the filler, so the
    // program has to draw it again. A surface that was not lost keeps its pixels.
    if (surface->lost) {
        surface->lost = false;
        std::fill(surface->memory.begin(), surface->memory.end(), surface->filler);
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface_SetPalette(LPDIRECTDRAWSURFACE surfaceHandle, LPDIRECTDRAWPALETTE paletteHandle) {
    TraceCall("IDirectDrawSurface_SetPalette");
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return DDERR_INVALIDOBJECT;
    IDirectDrawPalette* palette = gPalettes.Find(paletteHandle);
    // Only a handle that is given but not found is an error; null goes on and detaches the current
    // palette.
    if (paletteHandle && !palette) return DDERR_INVALIDOBJECT;
    if (CallFails(FaultStep::SetPalette)) return DDERR_GENERIC;
    if (surface->palette == palette) return DD_OK;
    if (palette) ++palette->references;
    // May free the old palette, which is why the surface's pointer is replaced straight after.
    // Nothing is presented here: the new colours appear with the next picture.
    DropPaletteReference(surface->palette);
    surface->palette = palette;
    return DD_OK;
}

uint32_t IDirectDrawSurface_Release(LPDIRECTDRAWSURFACE surfaceHandle) {
    TraceCall("IDirectDrawSurface_Release");
    IDirectDrawSurface* surface = gSurfaces.Find(surfaceHandle);
    if (!surface) return 0;
    if (--surface->references) return surface->references;
    // Gives back the reference that SetPalette took; without it the palette's count would never
    // reach zero.
    DropPaletteReference(surface->palette);
    if (gPrimary == surface) gPrimary = nullptr;
    gSurfaces.Free(surfaceHandle);
    return 0;
}

HRESULT IDirectDrawPalette_SetEntries(LPDIRECTDRAWPALETTE paletteHandle, DWORD flags, DWORD first, DWORD count,
                                      const PALETTEENTRY* entries) {
    IDirectDrawPalette* palette = gPalettes.Find(paletteHandle);
    if (!palette) return DDERR_INVALIDOBJECT;
    // Testing first before subtracting keeps 256 - first from wrapping. First 200 allows a count
    // of up to 56, and first 256 allows only 0, which copies nothing.
    if (flags || !entries || first > 256 || count > 256 - first) return DDERR_INVALIDPARAMS;
    TraceCall("IDirectDrawPalette_SetEntries %u %u", first, count);
    std::memcpy(palette->entries + first, entries, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

}  // namespace plat
