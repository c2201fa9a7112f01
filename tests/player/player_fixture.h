// Loads modules made by the builder into the player, on the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "player/render.h"
#include "tests/player/xm_builder.h"
#include "tools/render/session.h"

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { headless::Configure(headless::Config{}); }
    void TearDown() override { render::End(); }

    uint32_t Load(const xm::Module& module, render::Settings settings = {}) {
        image = module.Build();
        return render::Load(image, settings, message);
    }
    // Loads and runs the start of playback: row 0 has had its row tick.
    void Start(const xm::Module& module, render::Settings settings = {}) {
        ASSERT_EQ(Load(module, settings), 0u) << message;
        render::Begin();
    }
    const PatternCell& Cell(uint32_t position, uint32_t row, uint32_t channel) const {
        return OrderPatterns[position][row * ChannelCount + channel];
    }

    std::vector<uint8_t> image;
    std::string message;
};
