#include "tests/tools/render/png_read.h"

#include <png.h>

#include <array>
#include <cstring>
#include <fstream>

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
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGB;
  RgbImage read;
  read.width = static_cast<int>(png.width);
  read.height = static_cast<int>(png.height);
  read.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, read.rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return image;
  }
  return read;
}
