#include "screen/flicker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "screen/linear_mix.h"

namespace {

constexpr double kRed = 0.2126, kGreen = 0.7152, kBlue = 0.0722;
// Below this the scaled colours of two screens are the same colour, up to rounding.
constexpr double kSameColour = 1e-9;

const std::array<double, 256>& LinearLevels() {
  static const std::array<double, 256> levels = [] {
    std::array<double, 256> l{};
    for (int c = 0; c < 256; ++c) l[static_cast<std::size_t>(c)] = SrgbToLinear(c / 255.0);
    return l;
  }();
  return levels;
}

struct LinearColour {
  double r, g, b, y;
};

LinearColour Decode(std::uint32_t texel) {
  const auto& l = LinearLevels();
  const double r = l[(texel >> 16) & 0xFF], g = l[(texel >> 8) & 0xFF], b = l[texel & 0xFF];
  return {r, g, b, kRed * r + kGreen * g + kBlue * b};
}

std::uint32_t TexelAt(const FrameImage& image, int x, int y) {
  const std::uint8_t* p = image.base + static_cast<std::ptrdiff_t>(y) * image.pitch + static_cast<std::ptrdiff_t>(x) * 4;
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

struct Extent {
  int width = 0, height = 0;
};

Extent SharedExtent(std::span<const FrameImage> screens) {
  if (screens.empty()) return {};
  Extent e{screens[0].width, screens[0].height};
  for (const FrameImage& s : screens) {
    if (s.base == nullptr) return {};
    e.width = std::min(e.width, s.width);
    e.height = std::min(e.height, s.height);
  }
  return {std::max(e.width, 0), std::max(e.height, 0)};
}

// A picture has few distinct combinations of its screens' colours, so what each pixel gives is
// looked up in a small direct-mapped memo of the combinations seen, keyed by their texels.
template <typename Result>
class TexelMemo {
 public:
  explicit TexelMemo(std::size_t width) : width_(width), keys_(kSlots * width), filled_(kSlots, false) {}

  template <typename Compute>
  const Result& Get(const std::uint32_t* texels, Compute&& compute) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < width_; ++i) hash = (hash ^ (texels[i] & 0xFFFFFF)) * 16777619u;
    const std::size_t slot = (hash ^ hash >> 15) % kSlots;
    std::uint32_t* key = keys_.data() + slot * width_;
    bool same = filled_[slot];
    for (std::size_t i = 0; same && i < width_; ++i) same = (key[i] & 0xFFFFFF) == (texels[i] & 0xFFFFFF);
    if (!same) {
      std::copy(texels, texels + width_, key);
      results_[slot] = compute();
      filled_[slot] = true;
    }
    return results_[slot];
  }

 private:
  static constexpr std::size_t kSlots = 1024;
  std::size_t width_;
  std::vector<std::uint32_t> keys_;
  std::vector<bool> filled_;
  std::array<Result, kSlots> results_{};
};

// Visits every pixel with the texels of the screens there, and then of each of extra.
template <typename F>
void ForEachPixel(std::span<const FrameImage> screens, std::span<const FrameImage> extra, Extent extent, F&& visit) {
  std::vector<std::uint32_t> texels(screens.size() + extra.size());
  for (int y = 0; y < extent.height; ++y) {
    for (int x = 0; x < extent.width; ++x) {
      for (std::size_t i = 0; i < screens.size(); ++i) texels[i] = TexelAt(screens[i], x, y);
      for (std::size_t i = 0; i < extra.size(); ++i) texels[screens.size() + i] = TexelAt(extra[i], x, y);
      visit(x, y, texels.data());
    }
  }
}

std::uint8_t Level(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The sRGB level of luminance y on a scale of 0 to 63, rounded: found among the luminances where
// each level begins rather than encoded anew for every pixel.
std::uint8_t DimGrey(double y) {
  static const std::array<double, 63> starts = [] {
    std::array<double, 63> t{};
    for (int k = 1; k <= 63; ++k) t[static_cast<std::size_t>(k - 1)] = SrgbToLinear((k - 0.5) / 63.0);
    return t;
  }();
  return static_cast<std::uint8_t>(std::upper_bound(starts.begin(), starts.end(), y) - starts.begin());
}

}  // namespace

double RelativeLuminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return Decode(std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue).y;
}

bool PixelFlicker::ColourOnly() const { return !Visible() && colour > kSameColour; }

PixelFlicker MeasurePixel(std::span<const std::uint32_t> texels) {
  PixelFlicker result;
  if (texels.empty() || std::all_of(texels.begin(), texels.end(), [&](std::uint32_t t) {
        return (t & 0xFFFFFF) == (texels[0] & 0xFFFFFF);
      })) {
    return result;
  }
  constexpr std::size_t kMost = 8;
  std::array<LinearColour, kMost> colours{};
  const std::size_t n = std::min(texels.size(), kMost);
  double low = 2, high = -1, sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    colours[i] = Decode(texels[i]);
    low = std::min(low, colours[i].y);
    high = std::max(high, colours[i].y);
    sum += colours[i].y;
  }
  result.swing = high - low;
  const double mean = sum / static_cast<double>(n);
  // Each colour at the mean luminance: what is left of the difference is colour alone.
  for (std::size_t i = 0; i < n; ++i) {
    LinearColour& c = colours[i];
    if (c.y > 0) {
      const double k = mean / c.y;
      c = {c.r * k, c.g * k, c.b * k, mean};
    } else {
      c = {mean, mean, mean, mean};
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      result.colour = std::max({result.colour, std::abs(colours[i].r - colours[j].r),
                                std::abs(colours[i].g - colours[j].g), std::abs(colours[i].b - colours[j].b)});
    }
  }
  return result;
}

FlickerScore ScoreFlicker(std::span<const FrameImage> screens) {
  FlickerScore score;
  const Extent extent = SharedExtent(screens);
  score.pixels = static_cast<std::size_t>(extent.width) * static_cast<std::size_t>(extent.height);
  if (score.pixels == 0) return score;
  std::size_t visible = 0, colourOnly = 0;
  double swing = 0;
  auto memo = std::make_unique<TexelMemo<PixelFlicker>>(screens.size());
  ForEachPixel(screens, {}, extent, [&](int, int, const std::uint32_t* texels) {
    const PixelFlicker& f = memo->Get(texels, [&] { return MeasurePixel({texels, screens.size()}); });
    swing += f.swing;
    if (f.Visible()) ++visible;
    if (f.ColourOnly()) ++colourOnly;
  });
  const auto n = static_cast<double>(score.pixels);
  score.visiblePercent = 100.0 * static_cast<double>(visible) / n;
  score.meanSwing = swing / n;
  score.colourOnlyPercent = 100.0 * static_cast<double>(colourOnly) / n;
  return score;
}

std::uint32_t FlickerMapColour(const PixelFlicker& flicker, std::uint32_t mixTexel) {
  std::uint8_t r = 0, g = 0, b = 0;
  if (flicker.Visible()) {
    const double s = 96 + 159 * std::min(flicker.swing, 1.0);
    r = Level(s);
    g = r / 2;
  } else if (flicker.ColourOnly()) {
    const double c = 96 + 159 * std::min(flicker.colour, 1.0);
    b = Level(c);
    g = b / 2;
  } else {
    r = g = b = DimGrey(Decode(mixTexel).y);
  }
  return 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

void DrawFlickerMap(std::span<const FrameImage> screens, const FrameImage& mix, const FrameImage& target) {
  if (mix.base == nullptr || target.base == nullptr) return;
  Extent extent = SharedExtent(screens);
  extent.width = std::min({extent.width, mix.width, target.width});
  extent.height = std::min({extent.height, mix.height, target.height});
  const FrameImage mixes[] = {mix};
  auto memo = std::make_unique<TexelMemo<std::uint32_t>>(screens.size() + 1);
  ForEachPixel(screens, mixes, extent, [&](int x, int y, const std::uint32_t* texels) {
    const std::uint32_t colour = memo->Get(texels, [&] {
      return FlickerMapColour(MeasurePixel({texels, screens.size()}), texels[screens.size()]);
    });
    std::uint8_t* p = target.base + static_cast<std::ptrdiff_t>(y) * target.pitch + static_cast<std::ptrdiff_t>(x) * 4;
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(colour >> (8 * k));
  });
}
