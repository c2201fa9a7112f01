// DirectDraw's contract: every emulating backend gives these results.
#include <cstring>

#include "platform/emulation/results.h"
#include "tests/emulation/contract/contract.h"

namespace contract {
namespace {

using namespace plat;
using emulation::CLASS_E_NOAGGREGATION;
using emulation::DDERR_INVALIDOBJECT;
using emulation::DDERR_INVALIDPARAMS;
using emulation::DDERR_NOEXCLUSIVEMODE;
using emulation::DDERR_NOTLOCKED;
using emulation::DDERR_PRIMARYSURFACEALREADYEXISTS;
using emulation::DDERR_SURFACEBUSY;
// Makes DirectDraw calls through the platform interface and compares result codes, returned fields
// and pixel bytes with fixed expectations. The usual order of setup is object, cooperative level,
// display mode, then surface and palette; the first cases walk it by hand to see what each step
// refuses, and later ones start from the finished set that OpenDisplay returns. Most refusals are
// followed by a call that works, which shows that the failure left the objects usable. The
// functions are reached only through the table at the end, which pairs each with the name it is
// reported under.
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = emulation::DirectDrawResult(212);
// The level these cases expect to be accepted; DDSCL_FULLSCREEN without DDSCL_EXCLUSIVE is turned
// down.
constexpr DWORD Exclusive = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWMODEX;
// Both flags are needed here: DDPCAPS_ALLOW256 alone gives DDERR_INVALIDPARAMS.
constexpr DWORD PaletteCaps = DDPCAPS_8BIT | DDPCAPS_ALLOW256;

// Runs the whole setup anew for each row and tries a single mode. Only 320 x 240 and 640 x 480 at
// 8 bits are accepted, and refusing one of them must leave the other available.
void TheTableModesUnlessRefused() {
    // A width of 0 marks a row in which no mode is refused.
    constexpr emulation::DisplayMode None{0, 0, 0}, Small{320, 240, 8}, Large{640, 480, 8};
    const struct {
        emulation::DisplayMode refused;
        DWORD width, height, bits;
        HRESULT expected;
    } rows[] = {
        {None, 320, 240, 8, DD_OK},  {None, 640, 480, 8, DD_OK},  {None, 800, 600, 8, DDERR_UNSUPPORTED},
        {None, 320, 240, 16, DDERR_UNSUPPORTED}, {Small, 320, 240, 8, DDERR_UNSUPPORTED}, {Small, 640, 480, 8, DD_OK},
        {Large, 320, 240, 8, DD_OK}, {Large, 640, 480, 8, DDERR_UNSUPPORTED},
    };
    for (const auto& row : rows) {
        // Has to come before Refuse and MakeWindow, because the start state it brings back has no
        // refused mode and no window. Without it a refusal would carry over into the next row.
        Fresh();
        if (row.refused.width) Refuse(row.refused);
        HWND window = MakeWindow();
        LPDIRECTDRAW draw = nullptr;
        CHECK_IS(DirectDrawCreate(nullptr, &draw, nullptr), DD_OK);
        // The missing exclusive level is reported before the mode is looked at: 800 x 600 gets
        // DDERR_NOEXCLUSIVEMODE here and DDERR_UNSUPPORTED once the level is set.
        CHECK_IS(IDirectDraw_SetDisplayMode(draw, row.width, row.height, row.bits), DDERR_NOEXCLUSIVEMODE);
        CHECK_IS(IDirectDraw_SetCooperativeLevel(draw, nullptr, Exclusive), DDERR_INVALIDPARAMS);  // no window
        CHECK_IS(IDirectDraw_SetCooperativeLevel(draw, window, DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);  // not alone
        CHECK_IS(IDirectDraw_SetCooperativeLevel(draw, window, Exclusive), DD_OK);
        CHECK_IS(IDirectDraw_SetDisplayMode(draw, row.width, row.height, row.bits), row.expected);
        // Release returns the references left, so 0 means the object is gone.
        CHECK_IS(IDirectDraw_Release(draw), 0);
    }
}

// Changes one argument or leaves out one setup step at a time, so that each error has a single
// cause, and finishes with the same calls succeeding.
void CreationArgumentsAreChecked() {
    // Starts as a non-null value so that the null check further down proves the failed call
    // cleared it.
    LPDIRECTDRAW draw = reinterpret_cast<LPDIRECTDRAW>(1);
    CHECK_IS(DirectDrawCreate(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
    // Only its address matters: any non-null outer object asks for aggregation, which is refused.
    int outer = 0;
    CHECK_IS(DirectDrawCreate(nullptr, &draw, &outer), CLASS_E_NOAGGREGATION);
    CHECK_THAT(draw == nullptr);
    const GUID driver{1, 2, 3, {4}};
    CHECK_IS(DirectDrawCreate(&driver, &draw, nullptr), DDERR_INVALIDPARAMS);  // the default display only
    HWND window = MakeWindow();
    CHECK_IS(DirectDrawCreate(nullptr, &draw, nullptr), DD_OK);
    DDSURFACEDESC description = PrimaryDescription();
    LPDIRECTDRAWSURFACE surface = nullptr;
    // A valid description still fails until a cooperative level is set, and then again, with a
    // different error, until a mode is set.
    CHECK_IS(IDirectDraw_CreateSurface(draw, &description, &surface, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    CHECK_IS(IDirectDraw_SetCooperativeLevel(draw, window, Exclusive), DD_OK);
    CHECK_IS(IDirectDraw_CreateSurface(draw, &description, &surface, nullptr), DDERR_UNSUPPORTED);  // no mode yet
    CHECK_IS(IDirectDraw_SetDisplayMode(draw, 320, 240, 8), DD_OK);
    // Only the size field differs from the description that is accepted later, so the size alone
    // causes the refusal.
    description.dwSize = 100;
    CHECK_IS(IDirectDraw_CreateSurface(draw, &description, &surface, nullptr), DDERR_INVALIDPARAMS);
    description = PrimaryDescription();
    description.ddsCaps.dwCaps = 0;
    CHECK_IS(IDirectDraw_CreateSurface(draw, &description, &surface, nullptr), DDERR_INVALIDPARAMS);
    // Restores the capabilities cleared above; otherwise the next error could come from them and
    // not from the outer object.
    description = PrimaryDescription();
    CHECK_IS(IDirectDraw_CreateSurface(draw, &description, &surface, &outer), CLASS_E_NOAGGREGATION);
    CHECK_IS(IDirectDraw_CreateSurface(draw, &description, nullptr, nullptr), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDraw_CreateSurface(draw, &description, &surface, nullptr), DD_OK);
    // The first primary is still alive, and there can be only one at a time.
    LPDIRECTDRAWSURFACE second = nullptr;
    CHECK_IS(IDirectDraw_CreateSurface(draw, &description, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    PALETTEENTRY entries[256] = {};
    LPDIRECTDRAWPALETTE palette = nullptr;
    CHECK_IS(IDirectDraw_CreatePalette(draw, DDPCAPS_ALLOW256, entries, &palette, nullptr), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDraw_CreatePalette(draw, PaletteCaps, nullptr, &palette, nullptr), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDraw_CreatePalette(draw, PaletteCaps, entries, &palette, &outer), CLASS_E_NOAGGREGATION);
    CHECK_IS(IDirectDraw_CreatePalette(draw, PaletteCaps, entries, &palette, nullptr), DD_OK);
}

// Releasing the object releases what it made; their handles then find
// nothing, even after new objects were made.
void ReleasedHandlesAreInvalidObjects() {
    Display old = OpenDisplay();
    const emulation::DisplayCounts live = emulation::LiveDisplayObjects();
    CHECK_IS(live.directDraw + live.surfaces + live.palettes, 3);
    CHECK_IS(IDirectDraw_Release(old.draw), 0);
    const emulation::DisplayCounts after = emulation::LiveDisplayObjects();
    CHECK_IS(after.directDraw + after.surfaces + after.palettes, 0);
    Display d;
    CHECK_IS(DirectDrawCreate(nullptr, &d.draw, nullptr), DD_OK);
    CHECK_IS(IDirectDraw_SetCooperativeLevel(d.draw, old.window, Exclusive), DD_OK);
    CHECK_IS(IDirectDraw_SetDisplayMode(d.draw, 320, 240, 8), DD_OK);
    d.description = PrimaryDescription();
    CHECK_IS(IDirectDraw_CreateSurface(d.draw, &d.description, &d.primary, nullptr), DD_OK);
    PALETTEENTRY entries[256] = {};
    CHECK_IS(IDirectDraw_CreatePalette(d.draw, PaletteCaps, entries, &d.palette, nullptr), DD_OK);
    DDSURFACEDESC description = PrimaryDescription();
    LPDIRECTDRAWSURFACE surface = nullptr;
    LPDIRECTDRAWPALETTE palette = nullptr;
    DDBLTFX fill{BltEffectsSize, 0};
    CHECK_IS(IDirectDraw_SetCooperativeLevel(old.draw, old.window, Exclusive), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDraw_SetDisplayMode(old.draw, 320, 240, 8), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDraw_CreateSurface(old.draw, &description, &surface, nullptr), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDraw_CreatePalette(old.draw, PaletteCaps, entries, &palette, nullptr), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDraw_WaitForVerticalBlank(old.draw, DDWAITVB_BLOCKBEGIN, nullptr), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDraw_Release(old.draw), 0);
    CHECK_IS(IDirectDrawSurface_Blt(old.primary, nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDrawSurface_Lock(old.primary, nullptr, &description, DDLOCK_WAIT, nullptr), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDrawSurface_Unlock(old.primary, nullptr), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDrawSurface_Restore(old.primary), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDrawSurface_SetPalette(old.primary, d.palette), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDrawSurface_SetPalette(d.primary, old.palette), DDERR_INVALIDOBJECT);
    CHECK_IS(IDirectDrawSurface_Release(old.primary), 0);
    CHECK_IS(IDirectDrawPalette_SetEntries(old.palette, 0, 0, 1, entries), DDERR_INVALIDOBJECT);
    // The new ones answer.
    CHECK_IS(IDirectDrawSurface_SetPalette(d.primary, d.palette), DD_OK);
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
    CHECK_IS(IDirectDrawSurface_Release(d.primary), 0);
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DDERR_INVALIDOBJECT);
}

// The surface has the backend's pitch and filler; a fill keeps to the pixels.
void ThePrimaryHasItsPitchAndAFillLeavesThePadding() {
    const emulation::SurfaceLayout layout = emulation::PrimaryLayout();
    for (DWORD width : {320u, 640u}) {
        Fresh();
        Display d = OpenDisplay(width, width * 3 / 4);
        CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DD_OK);
        const int32_t pitch = int32_t(width) + layout.padding;
        CHECK_IS(d.description.lPitch, pitch);
        CHECK_IS(d.description.dwWidth, width);
        CHECK_IS(d.description.dwHeight, width * 3 / 4);
        const uint8_t* base = static_cast<uint8_t*>(d.description.lpSurface);
        CHECK_IS(base[0], layout.filler);  // a new surface holds the filler
        CHECK_IS(IDirectDrawSurface_Unlock(d.primary, d.description.lpSurface), DD_OK);
        DDBLTFX fill{BltEffectsSize, 7};
        CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
        const uint8_t* row = base + 5 * pitch;
        CHECK_IS(row[0], 7);
        CHECK_IS(row[width - 1], 7);
        if (layout.padding > 0) CHECK_IS(row[width], layout.filler);
        CHECK_IS(base[size_t(pitch) * (width * 3 / 4 - 1) + width - 1], 7);
    }
}

void LocksPairWithUnlocks() {
    Display d = OpenDisplay();
    DDBLTFX fill{BltEffectsSize, 0};
    CHECK_IS(IDirectDrawSurface_Unlock(d.primary, nullptr), DDERR_NOTLOCKED);
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, nullptr, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    DDSURFACEDESC small = PrimaryDescription();
    small.dwSize = 100;
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &small, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    int event = 0;
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, &event), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DD_OK);
    DDSURFACEDESC again = d.description;
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DDERR_SURFACEBUSY);
    uint8_t elsewhere = 0;
    CHECK_IS(IDirectDrawSurface_Unlock(d.primary, &elsewhere), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDrawSurface_Unlock(d.primary, d.description.lpSurface), DD_OK);
    CHECK_IS(IDirectDrawSurface_Unlock(d.primary, d.description.lpSurface), DDERR_NOTLOCKED);
}

// A rectangle locks from its top-left pixel on; the pitch stays the surface's.
void ALockedRectangleStartsAtItsCorner() {
    Display d = OpenDisplay();
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DD_OK);
    // Locking the whole surface first gives the address that the rectangles are measured from.
    uint8_t* base = static_cast<uint8_t*>(d.description.lpSurface);
    const int32_t pitch = d.description.lPitch;
    CHECK_IS(IDirectDrawSurface_Unlock(d.primary, nullptr), DD_OK);
    // Right and bottom are exclusive, so 320 x 240 just fits and 321 or 241 does not. An empty
    // rectangle such as {5, 5, 5, 5} is accepted, while reversed edges and negative positions are
    // refused.
    const struct {
        RECT area;
        HRESULT expected;
    } rows[] = {
        {{10, 20, 30, 40}, DD_OK},      {{0, 0, 320, 240}, DD_OK},          {{5, 5, 5, 5}, DD_OK},
        {{-1, 0, 10, 10}, DDERR_INVALIDPARAMS}, {{0, 0, 321, 240}, DDERR_INVALIDPARAMS}, {{0, 0, 320, 241}, DDERR_INVALIDPARAMS},
        {{20, 0, 10, 10}, DDERR_INVALIDPARAMS}, {{0, 20, 10, 10}, DDERR_INVALIDPARAMS},
    };
    for (const auto& row : rows) {
        RECT area = row.area;
        DDSURFACEDESC description = PrimaryDescription();
        CHECK_IS(IDirectDrawSurface_Lock(d.primary, &area, &description, DDLOCK_WAIT, nullptr), row.expected);
        // A refused Lock holds nothing, so there is no pointer to compare and nothing to unlock.
        if (row.expected != DD_OK) continue;
        // For {10, 20, 30, 40} the pointer is base + 20 * pitch + 10.
        CHECK_THAT(description.lpSurface == base + row.area.top * pitch + row.area.left);
        CHECK_IS(description.lPitch, pitch);
        CHECK_IS(IDirectDrawSurface_Unlock(d.primary, description.lpSurface), DD_OK);
    }
}

void ColourFillsTakeTheirRectangle() {
    Display d = OpenDisplay();
    DDBLTFX fill{BltEffectsSize, 3};
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
    RECT area{2, 1, 4, 3};
    fill.dwFillColor = 9;
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, &area, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
    RECT outside{0, 0, 321, 10};
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, &outside, nullptr, nullptr, DDBLT_COLORFILL, &fill), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, d.primary, nullptr, DDBLT_COLORFILL, &fill), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, nullptr, nullptr, 0, &fill), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
    DDBLTFX small{96, 1};
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, nullptr, nullptr, DDBLT_COLORFILL, &small), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DD_OK);
    const uint8_t* base = static_cast<uint8_t*>(d.description.lpSurface);
    const int32_t pitch = d.description.lPitch;
    const uint8_t expected[4][5] = {{3, 3, 3, 3, 3}, {3, 3, 9, 9, 3}, {3, 3, 9, 9, 3}, {3, 3, 3, 3, 3}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) CHECK_IS(base[y * pitch + x], expected[y][x]);
    }
    CHECK_IS(IDirectDrawSurface_Unlock(d.primary, nullptr), DD_OK);
}

// Start and count must stay within 256 entries: 255 + 1 fits, 200 + 57 = 257 does not. A start of
// 257 is refused even with a count of 0.
void PaletteEntriesAreChecked() {
    Display d = OpenDisplay();
    PALETTEENTRY entries[256] = {};
    CHECK_IS(IDirectDrawPalette_SetEntries(d.palette, 0, 0, 256, entries), DD_OK);
    CHECK_IS(IDirectDrawPalette_SetEntries(d.palette, 0, 255, 1, entries), DD_OK);
    CHECK_IS(IDirectDrawPalette_SetEntries(d.palette, 0, 200, 57, entries), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDrawPalette_SetEntries(d.palette, 0, 257, 0, entries), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDrawPalette_SetEntries(d.palette, 0, 0, 1, nullptr), DDERR_INVALIDPARAMS);
    CHECK_IS(IDirectDrawPalette_SetEntries(d.palette, 1, 0, 1, entries), DDERR_INVALIDPARAMS);  // no flags defined
    // A null palette is a valid argument here, unlike the null entries above.
    CHECK_IS(IDirectDrawSurface_SetPalette(d.primary, nullptr), DD_OK);  // detaches
    CHECK_IS(IDirectDrawSurface_SetPalette(d.primary, d.palette), DD_OK);  // the program's reference kept it
}

void VerticalBlankFlags() {
    Display d = OpenDisplay();
    int event = 0;
    // Exactly one of the two blocking flags is accepted, and only without an event. The event flag
    // is reported as unsupported with or without a handle, while no flag, both flags or 0x08 count
    // as invalid arguments.
    const struct {
        DWORD flags;
        HANDLE event;
        HRESULT expected;
    } rows[] = {
        {DDWAITVB_BLOCKBEGIN, nullptr, DD_OK},
        {emulation::DDWAITVB_BLOCKEND, nullptr, DD_OK},
        {emulation::DDWAITVB_BLOCKBEGINEVENT, nullptr, DDERR_UNSUPPORTED},
        {emulation::DDWAITVB_BLOCKBEGINEVENT, &event, DDERR_UNSUPPORTED},
        {0, nullptr, DDERR_INVALIDPARAMS},
        {DDWAITVB_BLOCKBEGIN | emulation::DDWAITVB_BLOCKEND, nullptr, DDERR_INVALIDPARAMS},
        {0x08, nullptr, DDERR_INVALIDPARAMS},
        {DDWAITVB_BLOCKBEGIN, &event, DDERR_INVALIDPARAMS},
    };
    for (const auto& row : rows) CHECK_IS(IDirectDraw_WaitForVerticalBlank(d.draw, row.flags, row.event), row.expected);
}

// A lost surface refuses locks and fills until restored; restoring it
// brings the filler back.
void ALostSurfaceComesBackWithRestore() {
    Display d = OpenDisplay();
    DDBLTFX fill{BltEffectsSize, 5};
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
    CHECK_IS(IDirectDrawSurface_Restore(d.primary), DD_OK);  // not lost: nothing happens
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DD_OK);
    CHECK_IS(static_cast<uint8_t*>(d.description.lpSurface)[0], 5);
    CHECK_IS(IDirectDrawSurface_Unlock(d.primary, nullptr), DD_OK);
    emulation::LosePrimarySurface();
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    CHECK_IS(IDirectDrawSurface_Blt(d.primary, nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DDERR_SURFACELOST);
    CHECK_IS(IDirectDrawSurface_Restore(d.primary), DD_OK);
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DD_OK);
    CHECK_IS(static_cast<uint8_t*>(d.description.lpSurface)[0], emulation::PrimaryLayout().filler);
    CHECK_IS(IDirectDrawSurface_Unlock(d.primary, nullptr), DD_OK);
}

// What the viewer sees is each frame with the palette of its Unlock: a
// palette change after the Unlock belongs to the next frame.
void TheShownFrameHasThePaletteOfItsUnlock() {
    Display d = OpenDisplay();
    PALETTEENTRY entries[256] = {};
    // Red equals the index, so no two entries share a colour and a wrong index cannot pass for a
    // right one. Entry 200 is (200, 55, 100).
    for (int i = 0; i < 256; ++i) entries[i] = PALETTEENTRY{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    CHECK_IS(IDirectDrawPalette_SetEntries(d.palette, 0, 0, 256, entries), DD_OK);
    // Drawing starts from a blank, and the wait further down ends at the blank after which the
    // picture is looked at.
    CHECK_IS(IDirectDraw_WaitForVerticalBlank(d.draw, DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    CHECK_IS(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DD_OK);
    uint8_t* pixels = static_cast<uint8_t*>(d.description.lpSurface);
    for (int y = 0; y < 240; ++y) {
        // The index wraps at 256: the bottom-right pixel is 319 + 239 = 558, stored as 46.
        for (int x = 0; x < 320; ++x) pixels[y * d.description.lPitch + x] = uint8_t(x + y);
    }
    CHECK_IS(IDirectDrawSurface_Unlock(d.primary, pixels), DD_OK);
    // Overwrites the first row through the old pointer, so the backend must have taken its copy of
    // the frame by the time Unlock returned.
    std::memset(pixels, 99, 320);  // after the Unlock: not part of the frame
    PALETTEENTRY white{255, 255, 255, 0};
    // Turns all entries white one call at a time. A backend that applied the current palette when
    // showing the frame would give a white picture.
    for (int i = 0; i < 256; ++i) CHECK_IS(IDirectDrawPalette_SetEntries(d.palette, 0, i, 1, &white), DD_OK);
    CHECK_IS(IDirectDraw_WaitForVerticalBlank(d.draw, DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    std::vector<uint8_t> rgb;
    CHECK_THAT(Shown(rgb, 320, 240));
    // The comparison below indexes 230400 bytes and must not run on a shorter picture.
    if (rgb.size() != 320u * 240 * 3) return;
    // Mismatches are added up so that a bad frame gives one failure and not up to 76800.
    int wrong = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const PALETTEENTRY& e = entries[uint8_t(x + y)];
            // The shown picture is packed, three bytes per pixel with no padding, so its rows are
            // 320 * 3 bytes apart whatever the surface's pitch is.
            const uint8_t* seen = &rgb[(size_t(y) * 320 + x) * 3];
            wrong += seen[0] != e.peRed || seen[1] != e.peGreen || seen[2] != e.peBlue;
        }
    }
    CHECK_IS(wrong, 0);
}

}  // namespace

// A case has to be listed here to run, since the functions above are visible only inside this
// source. The header's extern declaration is what lets other sources see the const table.
const Case DisplayCases[] = {
    {"display: the table modes unless refused", TheTableModesUnlessRefused},
    {"display: creation arguments are checked", CreationArgumentsAreChecked},
    {"display: released handles are invalid objects", ReleasedHandlesAreInvalidObjects},
    {"display: the primary has its pitch and a fill leaves the padding", ThePrimaryHasItsPitchAndAFillLeavesThePadding},
    {"display: locks pair with unlocks", LocksPairWithUnlocks},
    {"display: a locked rectangle starts at its corner", ALockedRectangleStartsAtItsCorner},
    {"display: colour fills take their rectangle", ColourFillsTakeTheirRectangle},
    {"display: palette entries are checked", PaletteEntriesAreChecked},
    {"display: vertical blank flags", VerticalBlankFlags},
    {"display: a lost surface comes back with Restore", ALostSurfaceComesBackWithRestore},
    {"display: the shown frame has the palette of its Unlock", TheShownFrameHasThePaletteOfItsUnlock},
};
// Worked out from the array, so adding a row needs no second change. It has to be defined beside
// the table, because the header declares the array without a size.
const size_t DisplayCaseCount = sizeof DisplayCases / sizeof DisplayCases[0];

}  // namespace contract
