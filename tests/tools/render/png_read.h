// Reads a PNG back for comparison, and its header fields as stored.
#pragma once

#include <cstdint>
#include <string>

#include "tools/render/rgb_image.h"

struct PngHeader {
  std::uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
};

// False if the file is missing or not a PNG.
bool ReadPngHeader(const std::string& path, PngHeader* header);

// The pixels as 8-bit RGB; an empty image if the file cannot be decoded.
RgbImage ReadPng(const std::string& path);
