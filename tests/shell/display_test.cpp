// The display set-up in-process on the headless display: the mode search,
// the mode text in the status line, a cleared screen and a black palette.
#include <gtest/gtest.h>

#include <string>

#include "intro/intro.h"
#include "platform/headless/headless.h"
#include "shell/display.h"
#include "shell/overlay.h"
#include "shell/program.h"

namespace {

struct ModeCase {
    std::vector<headless::Mode> refused;
    uint32_t width, height;
    const char* text;
};

TEST(DisplaySetup, TakesTheFirstAcceptedModeAndWritesItsText) {
    const ModeCase cases[] = {
        {{}, 320, 240, "320X240X8 "},
        {{{320, 240, 8}}, 640, 480, "640X480X8 "},
    };
    for (const ModeCase& c : cases) {
        headless::Config config;
        config.refused = c.refused;
        headless::Configure(config);
        ReleaseDisplayObjects();
        NoSound = 1;
        MainWindow = plat::CreateWindowExA(0, "test", "test", 0, 0, 0, 0, 0, nullptr, nullptr,
                                           nullptr, nullptr);
        SetupDisplay();
        WriteModeText();

        EXPECT_EQ(Display.modeWidth, c.width);
        EXPECT_EQ(Display.modeHeight, c.height);
        EXPECT_EQ(Display.modeBits, 8u);
        EXPECT_EQ(ModeTextLength, 10u);
        EXPECT_EQ(std::string(StatusLine, StatusLine + 16), std::string(" V1.8 ") + c.text);

        headless::DisplayView view = headless::CurrentDisplay();
        ASSERT_NE(view.pixels, nullptr);
        EXPECT_EQ(view.width, c.width);
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x)
                ASSERT_EQ(view.pixels[y * view.pitch + x], 0) << "screen cleared to colour 0";
        for (uint8_t component : view.palette) ASSERT_EQ(component, 0) << "palette attached black";
        // The target palette is the built-in one times four.
        EXPECT_EQ(TargetPalette[1].peRed, 252);
        EXPECT_EQ(TargetPalette[0].peFlags, 0);
    }
    ReleaseDisplayObjects();
}

}  // namespace
