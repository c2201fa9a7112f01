// The generated sources of the packed built-in data, as text.
#pragma once

#include <string>

struct PackedSources {
    std::string header;  // assets/packed/packed_streams.h
    std::string source;  // assets/packed/packed_streams.cpp
};

PackedSources WritePackedSources();
