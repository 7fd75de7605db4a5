#include "tests/tools/render/png_read.h"

#include <array>
#include <cstring>
#include <fstream>

#include "tests/support/png/png_picture.h"

bool ReadPngHeader(const std::string& path, PngHeader* header) {
  std::ifstream file(path, std::ios::binary);
  std::array<unsigned char, 26> bytes{};
  if (!file.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return false;
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(bytes.data(), kSignature, 8) != 0 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
  auto be32 = [&](int at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           std::uint32_t{bytes[at + 3]};
  };
  header->width = be32(16);
  header->height = be32(20);
  header->bitDepth = bytes[24];
  header->colourType = bytes[25];
  return true;
}

RgbImage ReadPng(const std::string& path) {
  RgbImage image;
  std::string error;
  if (!qmtest::ReadPngPicture(path, &image, &error)) return {};
  return image;
}
