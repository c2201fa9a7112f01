// --dump-assets: the built-in data as files, for looking at.
#pragma once

#include <string>

namespace headless {

bool DumpAssets(const std::string& directory, std::string& error);

}  // namespace headless
