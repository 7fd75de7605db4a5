// Reads a PNG file back into the render tool's own picture type, 8-bit RGB.
#pragma once

#include <cstdint>
#include <string>

#include "tools/render/rgb_image.h"

namespace qmtest {

// False with the reason in *error when the file is not a PNG that can be read.
bool ReadPngPicture(const std::string& path, RgbImage* picture, std::string* error);

// 0xRRGGBB of the pixel at (x, y).
std::uint32_t RgbAt(const RgbImage& picture, int x, int y);

}  // namespace qmtest
