// Golden files: text compared line by line with a committed file, the first
// difference named by its line. With VEXMOOR_REGENERATE=1 in the environment
// the committed file is rewritten instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace support {

bool Regenerating();  // VEXMOOR_REGENERATE=1

// Success when text matches the file at path line for line (or when the file
// was rewritten); otherwise says where they part.
::testing::AssertionResult MatchesGolden(const std::string& path, const std::string& text);

}  // namespace support
