#include "app/icon.h"

namespace {

constexpr std::uint32_t kClear = 0;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kBlue = 0xFF0000D8;
constexpr std::uint32_t kRed = 0xFFD80000;
constexpr std::uint32_t kWhite = 0xFFD8D8D8;

bool Inside(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

std::uint32_t IconCell(int x, int y) {
  const int last = kIconGrid - 1;
  if (!Inside(x, 1, last - 1) || !Inside(y, 1, last - 1)) return kClear;
  const bool corner = (x == 1 || x == last - 1) && (y == 1 || y == last - 1);
  if (corner) return kClear;
  const bool blue = Inside(x, 3, 9) && Inside(y, 3, 9);
  const bool red = Inside(x, 6, 12) && Inside(y, 6, 12);
  if (blue && red) return (x + y) % 2 == 0 ? kBlue : kRed;
  if (blue) return kBlue;
  if (red) return kRed;
  if (y == last - 2 && Inside(x, 3, 5)) return kWhite;
  return kBlack;
}

std::vector<std::uint32_t> IconPixels(int size) {
  std::vector<std::uint32_t> pixels;
  if (size <= 0 || size % kIconGrid != 0) return pixels;
  const int cell = size / kIconGrid;
  pixels.resize(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) pixels[static_cast<std::size_t>(y) * size + x] = IconCell(x / cell, y / cell);
  return pixels;
}
