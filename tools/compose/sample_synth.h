// Sample synthesis: every sample of the module is made here from its recipe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/compose/score.h"

namespace compose {

struct SynthSample {
    std::vector<int8_t> data;
    bool loops = false;     // forward loop
    uint32_t loopStart = 0;  // in samples (8-bit: bytes)
    uint32_t loopLength = 0;
};

// Makes the sample of recipe. length overrides the recipe's length when not
// zero (the sample that fills the module to its size). False with a message
// for an unknown kind or impossible numbers.
bool Synthesize(const SampleRecipe& recipe, uint32_t length, SynthSample& out, std::string& error);

// The length the recipe asks for, before any fill.
uint32_t RecipeLength(const SampleRecipe& recipe);

// The peak and the mean of what a sample plays: its loop when it loops (the
// loop plays for as long as the note), else the whole sample.
struct PlayedLevels {
    int peak = 0;     // largest |value|, 0..128
    double mean = 0;  // average value, -128..127
};
PlayedLevels MeasurePlayed(const SynthSample& sample);

}  // namespace compose
