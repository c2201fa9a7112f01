/*
 * Compares text with a golden file line by line and stops at the first difference, or rewrites the
 * file when the environment asks for it.
 */
#include "tests/support/golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/files.h"

namespace support {

bool Regenerating() {
    const char* regenerate = std::getenv("VEXMOOR_REGENERATE");
    return regenerate != nullptr && std::string(regenerate) == "1";
}

::testing::AssertionResult MatchesGolden(const std::string& path, const std::string& text) {
    if (Regenerating()) {
        if (WriteFile(path, text)) return ::testing::AssertionSuccess() << "rewrote " << path;
        return ::testing::AssertionFailure() << "cannot write " << path;
    }
    // ReadFile gives an empty string for a missing file too, so this tells a missing golden file
    // from an empty one.
    std::ifstream probe(path);
    if (!probe) return ::testing::AssertionFailure() << "missing " << path << " (VEXMOOR_REGENERATE=1 writes it)";
    std::istringstream want(ReadFile(path)), got(text);
    std::string a, b;
    // getline drops the line ends, so "a" and "a\n" count as equal.
    for (int line = 1; std::getline(want, a); ++line) {
        if (!std::getline(got, b)) return ::testing::AssertionFailure() << path << ": ends early at line " << line;
        if (a != b) {
            return ::testing::AssertionFailure() << path << ": first difference at line " << line << "\n  golden: " << a
                                                 << "\n  now:    " << b;
        }
    }
    // The golden lines are used up here, so one more line in the new text is an excess.
    if (std::getline(got, b)) return ::testing::AssertionFailure() << path << ": longer than the golden file";
    return ::testing::AssertionSuccess();
}

}  // namespace support
