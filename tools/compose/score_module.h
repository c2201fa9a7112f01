// Writes a score and its samples as an XM file image (version 0x0104).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/compose/sample_synth.h"
#include "tools/compose/score.h"

namespace compose {

// Packs the patterns and synthesises the samples. When the score names a
// target size, the instrument marked "fill" gets the sample length that makes
// the image exactly that size. False with a message when it cannot. With
// samples, it receives each instrument's sample as written (empty for an
// instrument without one).
bool BuildModule(const Score& score, std::vector<uint8_t>& image, std::string& error,
                 std::vector<SynthSample>* samples = nullptr);

// Bytes the pattern takes in the file once packed, header excluded.
size_t PackedPatternSize(const Pattern& pattern, int channels);

// The image as a C++ source defining ModuleImage and ModuleImageSize.
std::string ModuleSource(const std::vector<uint8_t>& image);

}  // namespace compose
