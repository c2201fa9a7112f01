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

}  // namespace compose
