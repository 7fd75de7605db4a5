#include "screen/linear_mix.h"

#include <algorithm>
#include <array>
#include <cmath>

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

MixTable BuildMixTable() {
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

}  // namespace

const MixTable& LinearMixTable() {
  static const MixTable table = BuildMixTable();
  return table;
}

std::uint8_t LinearMixComponent(std::uint8_t a, std::uint8_t b) { return LinearMixTable()[a * 256 + b]; }

void MixPictures(const FrameImage& a, const FrameImage& b, const FrameImage& target) {
  MixPictures(a, b, target, LinearMixTable());
}

namespace {

// The linear light of each stored value, and the light at which each encoded value gives way to
// the next: the encoding of an average is the count of boundaries at or below it.
struct Transfer {
  std::array<double, 256> linear{};
  std::array<double, 255> boundaries{};
};

const Transfer& TransferTables() {
  static const Transfer tables = [] {
    Transfer t;
    for (int c = 0; c < 256; ++c) t.linear[static_cast<std::size_t>(c)] = SrgbToLinear(c / 255.0);
    for (int c = 0; c < 255; ++c) t.boundaries[static_cast<std::size_t>(c)] = SrgbToLinear((c + 0.5) / 255.0);
    return t;
  }();
  return tables;
}

}  // namespace

void MixPictures(std::span<const FrameImage> pictures, const FrameImage& target) {
  if (pictures.empty() || target.base == nullptr) return;
  int width = target.width, height = target.height;
  for (const FrameImage& picture : pictures) {
    if (picture.base == nullptr) return;
    width = std::min(width, picture.width);
    height = std::min(height, picture.height);
  }
  const Transfer& t = TransferTables();
  const double count = static_cast<double>(pictures.size());
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = target.base + y * target.pitch;
    for (int x = 0; x < width * 4; ++x) {
      if (x % 4 == 3) {
        out[x] = 0xFF;
        continue;
      }
      double sum = 0;
      for (const FrameImage& picture : pictures) sum += t.linear[picture.base[y * picture.pitch + x]];
      const double average = sum / count;
      out[x] = static_cast<std::uint8_t>(std::upper_bound(t.boundaries.begin(), t.boundaries.end(), average) -
                                         t.boundaries.begin());
    }
  }
}

void MixPictures(const FrameImage& a, const FrameImage& b, const FrameImage& target, const MixTable& table) {
  if (a.base == nullptr || b.base == nullptr || target.base == nullptr) return;
  const int width = std::min({a.width, b.width, target.width});
  const int height = std::min({a.height, b.height, target.height});
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* rowA = a.base + y * a.pitch;
    const std::uint8_t* rowB = b.base + y * b.pitch;
    std::uint8_t* out = target.base + y * target.pitch;
    for (int x = 0; x < width * 4; x += 4) {
      out[x] = table[rowA[x] * 256 + rowB[x]];
      out[x + 1] = table[rowA[x + 1] * 256 + rowB[x + 1]];
      out[x + 2] = table[rowA[x + 2] * 256 + rowB[x + 2]];
      out[x + 3] = 0xFF;
    }
  }
}
