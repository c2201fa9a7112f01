// Loads modules made by the XM writer into the player, on the headless backend:
// parsed alone as the render tool does, or with the sound output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "player/render.h"
#include "tools/support/xm_file.h"
#include "tools/render/session.h"

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { headless::Configure(headless::Config{}); }
    void TearDown() override {
        render::End();
        FreeModule();  // whatever LoadWithOutput left
    }

    uint32_t Load(const xm::Module& module, render::Settings settings = {}) {
        FreeModule();
        image = module.Build();
        return render::Load(image, settings, message);
    }
    // LoadModule as the program calls it, with a window for the sound device.
    uint32_t LoadWithOutput(const xm::Module& module, render::Settings settings = {}) {
        image = module.Build();
        BuildPitchTables();
        plat::WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = plat::DefWindowProcA;
        windowClass.lpszClassName = "VexmoorPlayerTest";
        plat::RegisterClassA(&windowClass);  // fails harmlessly when already registered
        plat::HWND window = plat::CreateWindowExA(0, "VexmoorPlayerTest", "player test", plat::WS_POPUP, 0,
                                                  0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        uint32_t result = LoadModule(image.data(), image.size(), nullptr, window, settings.rate,
                                     render::OptionsFor(settings), settings.amplification);
        message = result == PlayerOk ? "" : LoadModuleError();
        return result;
    }
    // Loads and runs the start of playback: row 0 has had its row tick.
    void Start(const xm::Module& module, render::Settings settings = {}) {
        ASSERT_EQ(Load(module, settings), 0u) << message;
        render::Begin();
    }
    const PatternCell& Cell(uint32_t position, uint32_t row, uint32_t channel) const {
        return OrderPatterns[position][row * Song.ChannelCount + channel];
    }

    std::vector<uint8_t> image;
    std::string message;
};
