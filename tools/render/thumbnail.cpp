#include "tools/render/thumbnail.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "screen/linear_mix.h"

namespace {

const std::array<double, 256>& LinearLevels() {
  static const std::array<double, 256> levels = [] {
    std::array<double, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = SrgbToLinear(c / 255.0);
    return table;
  }();
  return levels;
}

std::uint8_t Encode(double linear) {
  const double encoded = LinearToSrgb(std::clamp(linear, 0.0, 1.0)) * 255.0;
  return static_cast<std::uint8_t>(std::floor(encoded + 0.5));
}

// The share of each source pixel in each target pixel along one direction: target t covers
// source [t * from / to, (t + 1) * from / to).
struct Span {
  int first = 0;
  std::vector<double> weights;
};

std::vector<Span> Spans(int from, int to) {
  std::vector<Span> spans(static_cast<std::size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int t = 0; t < to; ++t) {
    const double begin = t * step, end = (t + 1) * step;
    Span& span = spans[static_cast<std::size_t>(t)];
    span.first = static_cast<int>(std::floor(begin));
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    for (int s = span.first; s <= last; ++s)
      span.weights.push_back((std::min(end, s + 1.0) - std::max(begin, double(s))) / step);
  }
  return spans;
}

RgbImage WholeMultiple(const std::vector<const RgbImage*>& screens, int scale) {
  RgbImage mixed = *screens.front();
  if (screens.size() == 2) {
    mixed = Mix(*screens[0], *screens[1], MixMode::Linear);
  } else if (screens.size() > 2) {
    const auto& linear = LinearLevels();
    for (std::size_t i = 0; i < mixed.rgb.size(); ++i) {
      double sum = 0;
      for (const RgbImage* screen : screens) sum += linear[screen->rgb[i]];
      mixed.rgb[i] = Encode(sum / static_cast<double>(screens.size()));
    }
  }
  return Enlarge(mixed, scale);
}

// Each target pixel averages the light of every screen over its area, in two passes: the rows
// first, then the columns.
RgbImage FilteredDown(const std::vector<const RgbImage*>& screens, ThumbnailSize size) {
  const int width = screens.front()->width, height = screens.front()->height;
  const auto& linear = LinearLevels();
  const std::vector<Span> across = Spans(width, size.width);
  const std::vector<Span> down = Spans(height, size.height);

  // The screens' light summed, then narrowed to the target's width, row by row.
  std::vector<double> narrow(static_cast<std::size_t>(size.width) * height * 3);
  std::vector<double> row(static_cast<std::size_t>(width) * 3);
  const double perScreen = 1.0 / static_cast<double>(screens.size());
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0.0);
    for (const RgbImage* screen : screens) {
      const std::uint8_t* source = screen->Pixel(0, y);
      for (std::size_t i = 0; i < row.size(); ++i) row[i] += linear[source[i]];
    }
    double* target = narrow.data() + static_cast<std::size_t>(y) * size.width * 3;
    for (int x = 0; x < size.width; ++x) {
      const Span& span = across[static_cast<std::size_t>(x)];
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (std::size_t k = 0; k < span.weights.size(); ++k)
          sum += span.weights[k] * row[static_cast<std::size_t>(span.first + static_cast<int>(k)) * 3 + c];
        target[x * 3 + c] = sum * perScreen;
      }
    }
  }

  RgbImage thumbnail;
  thumbnail.width = size.width;
  thumbnail.height = size.height;
  thumbnail.rgb.resize(static_cast<std::size_t>(size.width) * size.height * 3);
  const std::size_t stride = static_cast<std::size_t>(size.width) * 3;
  for (int y = 0; y < size.height; ++y) {
    const Span& span = down[static_cast<std::size_t>(y)];
    std::uint8_t* out = thumbnail.Pixel(0, y);
    for (std::size_t i = 0; i < stride; ++i) {
      double sum = 0;
      for (std::size_t k = 0; k < span.weights.size(); ++k)
        sum += span.weights[k] * narrow[static_cast<std::size_t>(span.first + static_cast<int>(k)) * stride + i];
      out[i] = Encode(sum);
    }
  }
  return thumbnail;
}

}  // namespace

ThumbnailSize FitThumbnail(int width, int height, int size) {
  if (width <= 0 || height <= 0 || size <= 0) return {};
  const int scale = std::min(size / width, size / height);
  if (scale >= 1) return {width * scale, height * scale};
  // The longer side takes the whole box; the other keeps the shape, rounded to nearest.
  if (width >= height)
    return {size, std::max(1, static_cast<int>((static_cast<long long>(height) * size * 2 + width) / (2 * width)))};
  return {std::max(1, static_cast<int>((static_cast<long long>(width) * size * 2 + height) / (2 * height))), size};
}

RgbImage Thumbnail(const std::vector<const RgbImage*>& screens, int size) {
  if (screens.empty() || screens.front() == nullptr) return {};
  const int width = screens.front()->width, height = screens.front()->height;
  for (const RgbImage* screen : screens) {
    if (screen == nullptr || screen->width != width || screen->height != height ||
        screen->rgb.size() != static_cast<std::size_t>(width) * height * 3)
      return {};
  }
  const ThumbnailSize fitted = FitThumbnail(width, height, size);
  if (fitted.width == 0) return {};
  if (fitted.width >= width) return WholeMultiple(screens, fitted.width / width);
  return FilteredDown(screens, fitted);
}
