#include "tools/render/rgb_image.h"

#include <array>
#include <cmath>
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

double SrgbToLinear(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

namespace {

// Both inputs in the linear segment (up to 10) give an exact half whenever their sum is odd, and
// double arithmetic lands a hair either side of it; every other pair stays more than 5e-6 away
// from a half, so a nudge far below that settles the ties upward without moving anything else.
constexpr double kTieNudge = 1e-9;

using MixTable = std::array<std::uint8_t, 256 * 256>;

MixTable BuildLinearTable() {
  std::array<double, 256> linear{};
  for (int c = 0; c < 256; ++c) linear[c] = SrgbToLinear(c / 255.0);
  MixTable table{};
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const double encoded = LinearToSrgb((linear[a] + linear[b]) / 2) * 255.0;
      table[a * 256 + b] = static_cast<std::uint8_t>(std::floor(encoded + 0.5 + kTieNudge));
    }
  }
  return table;
}

const MixTable& LinearTable() {
  static const MixTable table = BuildLinearTable();
  return table;
}

}  // namespace

std::uint8_t MixComponent(std::uint8_t a, std::uint8_t b, MixMode mode) {
  if (mode == MixMode::Stored) return static_cast<std::uint8_t>((a + b + 1) / 2);
  return LinearTable()[a * 256 + b];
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
    const MixTable& table = LinearTable();
    for (std::size_t i = 0; i < a.rgb.size(); ++i) mixed.rgb[i] = table[a.rgb[i] * 256 + b.rgb[i]];
  }
  return mixed;
}
