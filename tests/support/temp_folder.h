// Temporary folders that are unique per run: made with mkdtemp under $TMPDIR
// (or /tmp) and removed with everything in them when the test program ends,
// so two runs at once never meet and nothing is left behind.
#pragma once

#include <string>

namespace support {

// A fresh empty folder named after `name`, inside this process's own scratch
// folder (made on first use, removed at exit). Empty on failure.
std::string TempFolder(const std::string& name);

// Removes path and everything under it; true when nothing is left.
bool RemoveTree(const std::string& path);

}  // namespace support
