// Reads an 8-bit RGB picture back from a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qmtest {

struct PngPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel

  // 0xRRGGBB of the pixel at (x, y).
  std::uint32_t At(int x, int y) const;
};

// False with the reason in *error when the file is not a PNG that can be read.
bool ReadPngPicture(const std::string& path, PngPicture* picture, std::string* error);

}  // namespace qmtest
