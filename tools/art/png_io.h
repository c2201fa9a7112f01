// Reading and writing 8-bit indexed PNG pictures for the art tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;   // width x height palette indices, rows from the top
    std::vector<uint8_t> palette;  // 3 bytes (r, g, b) per entry, 8-bit values
};

// Reads an indexed (colour type 3) PNG of any bit depth, keeping the stored
// indices as they are. Anything else is refused with a message in error.
bool ReadIndexedPng(const std::string& path, IndexedImage& image, std::string& error);

// Writes image as an 8-bit indexed PNG with no time stamp, so the same
// picture always gives the same bytes.
bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string& error);
