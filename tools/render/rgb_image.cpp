#include "tools/render/rgb_image.h"

#include <cstring>

RgbImage RgbFromXrgb(const std::uint8_t* base, std::ptrdiff_t pitch, int width, int height) {
  RgbImage image;
  if (base == nullptr || width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* texel = base + y * pitch;
    std::uint8_t* out = image.Pixel(0, y);
    for (int x = 0; x < width; ++x, texel += 4, out += 3) {
      out[0] = texel[2];
      out[1] = texel[1];
      out[2] = texel[0];
    }
  }
  return image;
}

RgbImage Enlarge(const RgbImage& image, int scale) {
  if (scale == 1 || image.width == 0 || image.height == 0) return image;
  RgbImage large;
  if (scale < 1) return large;
  large.width = image.width * scale;
  large.height = image.height * scale;
  large.rgb.resize(static_cast<std::size_t>(large.width) * large.height * 3);
  const std::size_t rowBytes = static_cast<std::size_t>(large.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = large.Pixel(0, y * scale);
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* source = image.Pixel(x, y);
      for (int i = 0; i < scale; ++i, row += 3) std::memcpy(row, source, 3);
    }
    for (int j = 1; j < scale; ++j) std::memcpy(large.Pixel(0, y * scale + j), large.Pixel(0, y * scale), rowBytes);
  }
  return large;
}

std::uint8_t MixComponent(std::uint8_t a, std::uint8_t b, MixMode mode) {
  if (mode == MixMode::Stored) return static_cast<std::uint8_t>((a + b + 1) / 2);
  return LinearMixComponent(a, b);
}

RgbImage Mix(const RgbImage& a, const RgbImage& b, MixMode mode) {
  RgbImage mixed;
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return mixed;
  mixed.width = a.width;
  mixed.height = a.height;
  mixed.rgb.resize(a.rgb.size());
  if (mode == MixMode::Stored) {
    for (std::size_t i = 0; i < a.rgb.size(); ++i) mixed.rgb[i] = static_cast<std::uint8_t>((a.rgb[i] + b.rgb[i] + 1) / 2);
  } else {
    for (std::size_t i = 0; i < a.rgb.size(); ++i) mixed.rgb[i] = LinearMixComponent(a.rgb[i], b.rgb[i]);
  }
  return mixed;
}
