// The virtual display's own part: its layout, the frame it hands on (as it
// was at the Unlock), scripted surface loss and the --fail steps. What every emulating backend
// shares is the contract's (tests/emulation/contract).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "fixture.h"

namespace {

using namespace plat;

// The description serves twice: Open fills it in to create the primary surface, and each later
// Lock writes the pitch and the pixel pointer into it.
struct Display {
    HWND window = nullptr;
    LPDIRECTDRAW draw = nullptr;
    LPDIRECTDRAWSURFACE primary = nullptr;
    LPDIRECTDRAWPALETTE palette = nullptr;
    DDSURFACEDESC description{};
};

// Brings the display up in the order the calls depend on each other: window, device, cooperative
// level, mode, surface, palette. It checks with EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value.
Display Open(const headless::Config& config = headless::Config{}, DWORD width = 320, DWORD height = 240) {
    Display d;
    d.window = test::MakeWindow(config);
    EXPECT_EQ(DirectDrawCreate(nullptr, &d.draw, nullptr), DD_OK);
    EXPECT_EQ(IDirectDraw_SetCooperativeLevel(d.draw, d.window, 0x51), DD_OK);
    EXPECT_EQ(IDirectDraw_SetDisplayMode(d.draw, width, height, 8), DD_OK);
    d.description.dwSize = 108;
    d.description.dwFlags = DDSD_CAPS;
    d.description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    EXPECT_EQ(IDirectDraw_CreateSurface(d.draw, &d.description, &d.primary, nullptr), DD_OK);
    PALETTEENTRY black[256] = {};
    EXPECT_EQ(IDirectDraw_CreatePalette(d.draw, 0x44, black, &d.palette, nullptr), DD_OK);
    EXPECT_EQ(IDirectDrawSurface_SetPalette(d.primary, d.palette), DD_OK);
    return d;
}

// The contract (tests/emulation/contract) checks the pitch and filler
// against the backend's layout; here, that layout is the one the goldens show.
TEST(Display, RowsArePaddedBy64BytesOfFiller0xA5) {
    Display d = Open();
    ASSERT_EQ(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(d.description.lPitch, 320 + 64);
    // Byte 320 is the first one past the visible pixels of row 0. Code that steps by the width
    // instead of lPitch would write the start of row 1 here.
    EXPECT_EQ(static_cast<uint8_t*>(d.description.lpSurface)[320], 0xA5);
    EXPECT_EQ(IDirectDrawSurface_Unlock(d.primary, d.description.lpSurface), DD_OK);
}

// What the frame hook was handed: the number, then the pixels, then the palette.
std::vector<uint8_t> gHanded;
// Set by KeepFrame together with gHanded; both are globals because the hook is a plain function
// with no state of its own.
uint32_t gHandedNumber = 0;

// Copies the data instead of keeping the pointers, so later writes to the surface or palette
// cannot change what the test compares. The pixels are taken as width * height bytes without row
// padding, followed by 256 palette entries of 3 bytes.
void KeepFrame(const headless::Frame& frame) {
    gHandedNumber = frame.number;
    gHanded.assign(frame.pixels, frame.pixels + size_t(frame.width) * frame.height);
    gHanded.insert(gHanded.end(), frame.palette, frame.palette + 768);
}

TEST(Display, TheFrameHandedOnIsTheSurfaceAndPaletteAtUnlock) {
    gHanded.clear();
    headless::Config config;
    config.outputs.frame = KeepFrame;
    Display d = Open(config);
    PALETTEENTRY entry{252, 0, 128, 0};
    IDirectDrawPalette_SetEntries(d.palette, 0, 7, 1, &entry);
    IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr);
    uint8_t* pixels = static_cast<uint8_t*>(d.description.lpSurface);
    // Each row is filled with its own number, which fits a byte as the last is 239. Rows are
    // lPitch apart, but only their 320 visible bytes are written.
    for (int y = 0; y < 240; ++y) std::memset(pixels + y * d.description.lPitch, y, 320);
    IDirectDrawSurface_Unlock(d.primary, pixels);
    std::memset(pixels, 99, 320);  // after the Unlock: not part of the frame
    // Changes the same entry once more after the Unlock; the frame must still show the red of 252,
    // not 1.
    entry.peRed = 1;
    IDirectDrawPalette_SetEntries(d.palette, 0, 7, 1, &entry);
    EXPECT_TRUE(gHanded.empty()) << "handed on when presented, not at the Unlock";
    NoteFramePresented();
    EXPECT_EQ(gHandedNumber, 1u);
    ASSERT_EQ(gHanded.size(), 320u * 240 + 768);
    EXPECT_EQ(gHanded[0], 0);
    // The last pixel of the last row holds 239 only if the padding was left out of every row
    // before it.
    EXPECT_EQ(gHanded[320 * 239 + 319], 239);
    // Palette entry 7 starts 7 * 3 = 21 bytes after the pixels: red at 21, green at 22, blue at
    // 23.
    EXPECT_EQ(gHanded[320 * 240 + 21], 252);
    EXPECT_EQ(gHanded[320 * 240 + 23], 128);
    // Takes KeepFrame out of the configuration again, so that tests run later in this process do
    // not call it.
    headless::Configure(headless::Config{});
}

TEST(Display, ALostSurfaceRefusesLocksUntilRestored) {
    headless::Config config;
    config.script = {{1, headless::EventKind::LoseSurface, 0, 1}};
    Display d = Open(config);
    // The loss is a scripted event, so it has to be pumped through before the Lock can meet it.
    test::Pump();
    EXPECT_EQ(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(IDirectDrawSurface_Restore(d.primary), DD_OK);
    EXPECT_EQ(IDirectDrawSurface_Lock(d.primary, nullptr, &d.description, DDLOCK_WAIT, nullptr), DD_OK);
}

TEST(Display, NamedDisplayStepsFail) {
    for (const char* step : {"DirectDrawCreate", "SetCooperativeLevel", "CreateSurface", "CreatePalette",
                             "SetPalette", "Surface.Lock"}) {
        headless::Config config;
        const auto& names = headless::FaultStepNames();
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == step) config.failures.push_back({uint32_t(i), 0});
        }
        // Guards the name lookup: a step name missing from the list would leave no failure
        // configured, and the calls below would then be tested without one.
        ASSERT_EQ(config.failures.size(), 1u) << step;
        HWND window = test::MakeWindow(config);
        LPDIRECTDRAW draw = nullptr;
        LPDIRECTDRAWSURFACE primary = nullptr;
        LPDIRECTDRAWPALETTE palette = nullptr;
        DDSURFACEDESC description{108, DDSD_CAPS, 0, 0, 0, 0, nullptr, {DDSCAPS_PRIMARYSURFACE}};
        PALETTEENTRY black[256] = {};
        // The first error is kept and skips every later call, so none of them is handed a null
        // object. With CreateSurface failing, for example, the palette calls and the Lock never
        // run, and its error is what the check at the end sees.
        HRESULT failed = DirectDrawCreate(nullptr, &draw, nullptr);
        if (!failed) failed = IDirectDraw_SetCooperativeLevel(draw, window, 0x51);
        if (!failed) failed = IDirectDraw_SetDisplayMode(draw, 320, 240, 8);
        if (!failed) failed = IDirectDraw_CreateSurface(draw, &description, &primary, nullptr);
        if (!failed) failed = IDirectDraw_CreatePalette(draw, 0x44, black, &palette, nullptr);
        if (!failed) failed = IDirectDrawSurface_SetPalette(primary, palette);
        if (!failed) failed = IDirectDrawSurface_Lock(primary, nullptr, &description, DDLOCK_WAIT, nullptr);
        EXPECT_NE(failed, DD_OK) << step;
    }
}

}  // namespace
