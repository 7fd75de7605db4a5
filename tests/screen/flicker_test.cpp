// The flicker measure, score and map, on pictures built for them by the frame-pair builder and
// checked against luminances worked out here from the built bytes.

#include "screen/flicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "screen/frame_pair.h"
#include "screen/linear_mix.h"

namespace {

constexpr int kWidth = 256, kHeight = 192;

// A screen whose every cell has this attribute and every bitmap byte this value.
ScreenPlanes UniformScreen(std::uint8_t attribute, std::uint8_t bitmap) {
  ScreenPlanes planes;
  std::fill(planes.bitmap.begin(), planes.bitmap.end(), bitmap);
  planes.attributes.assign(768, attribute);
  return planes;
}

// The attribute of ink and paper (0-7) with BRIGHT.
std::uint8_t Attribute(int ink, int paper, bool bright) {
  return static_cast<std::uint8_t>(ink | paper << 3 | (bright ? 0x40 : 0));
}

struct Picture {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kWidth * kHeight * 4);
  FrameImage Image() { return {bytes.data(), kWidth * 4, kWidth, kHeight}; }
  FrameImage Image() const { return {const_cast<std::uint8_t*>(bytes.data()), kWidth * 4, kWidth, kHeight}; }
  const std::uint8_t* At(std::size_t i) const { return bytes.data() + 4 * i; }
};

// Picture A of screen0 and picture B of screen1, line mixing off, the designed levels.
std::vector<Picture> BuildPair(const ScreenPlanes& screen0, const ScreenPlanes& screen1) {
  const ViewerSettings settings;
  const ColourTables tables = BuildColourTables(settings);
  std::vector<Picture> pictures(2);
  BuildFramePair(::Picture::A, screen0, screen1, settings, tables, pictures[0].Image());
  BuildFramePair(::Picture::B, screen0, screen1, settings, tables, pictures[1].Image());
  return pictures;
}

std::vector<FrameImage> Images(const std::vector<Picture>& pictures) {
  std::vector<FrameImage> images;
  for (const Picture& p : pictures) images.push_back(p.Image());
  return images;
}

// Relative luminance of a stored texel (B, G, R, A in memory), from the sRGB decoding itself.
double Luminance(const std::uint8_t* texel) {
  const auto decode = [](std::uint8_t v) {
    const double e = v / 255.0;
    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * decode(texel[2]) + 0.7152 * decode(texel[1]) + 0.0722 * decode(texel[0]);
}

// The score worked out here: the swing of each pixel from the bytes.
struct Expected {
  double mean = 0;
  double visiblePercent = 0;
  std::vector<double> swings;
};

Expected Expect(const std::vector<Picture>& pictures) {
  Expected e;
  const std::size_t n = kWidth * kHeight;
  std::size_t visible = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double low = 2, high = -1;
    for (const Picture& p : pictures) {
      low = std::min(low, Luminance(p.At(i)));
      high = std::max(high, Luminance(p.At(i)));
    }
    e.swings.push_back(high - low);
    e.mean += high - low;
    if (high - low >= kVisibleSwing) ++visible;
  }
  e.mean /= static_cast<double>(n);
  e.visiblePercent = 100.0 * static_cast<double>(visible) / static_cast<double>(n);
  return e;
}

TEST(FlickerScore, IdenticalScreensScoreNothing) {
  const ScreenPlanes screen = UniformScreen(Attribute(2, 5, true), 0xA5);
  const auto pictures = BuildPair(screen, screen);
  const auto images = Images(pictures);
  const FlickerScore score = ScoreFlicker(images);
  EXPECT_EQ(score.pixels, std::size_t{kWidth * kHeight});
  EXPECT_EQ(score.visiblePercent, 0);
  EXPECT_EQ(score.meanSwing, 0);
  EXPECT_EQ(score.colourOnlyPercent, 0);
}

TEST(FlickerScore, ComplementaryBrightnessIsVisibleEverywhere) {
  // Bright white ink on black paper, the bitmap inverted on the other screen: every pixel is
  // white on one screen and black on the other.
  const auto pictures =
      BuildPair(UniformScreen(Attribute(7, 0, true), 0xCC), UniformScreen(Attribute(7, 0, true), 0x33));
  const Expected expected = Expect(pictures);
  const FlickerScore score = ScoreFlicker(Images(pictures));
  EXPECT_EQ(score.visiblePercent, 100);
  EXPECT_EQ(expected.visiblePercent, 100);
  EXPECT_NEAR(score.meanSwing, expected.mean, 1e-12);
  EXPECT_NEAR(score.meanSwing, Luminance(pictures[0].At(0)) + Luminance(pictures[1].At(0)), 1e-12);
  EXPECT_EQ(score.colourOnlyPercent, 0);
}

TEST(FlickerScore, ColourOnlyPairsAreAllColourOnly) {
  // Bright green against normal cyan (ink) and bright yellow against normal white (paper): each
  // pair differs in colour while its luminance stays within the threshold.
  const auto pictures =
      BuildPair(UniformScreen(Attribute(4, 6, true), 0xF0), UniformScreen(Attribute(5, 7, false), 0xF0));
  const Expected expected = Expect(pictures);
  for (double swing : expected.swings) ASSERT_LT(swing, kVisibleSwing);
  const FlickerScore score = ScoreFlicker(Images(pictures));
  EXPECT_EQ(score.visiblePercent, 0);
  EXPECT_NEAR(score.meanSwing, expected.mean, 1e-12);
  EXPECT_GT(score.meanSwing, 0);
  EXPECT_EQ(score.colourOnlyPercent, 100);
}

TEST(FlickerScore, ThreeScreensSwingFromDarkestToBrightest) {
  // Black, normal white and bright white at every pixel: the swing is bright white's luminance.
  auto pictures = BuildPair(UniformScreen(Attribute(0, 0, false), 0), UniformScreen(Attribute(7, 7, false), 0));
  pictures.push_back(BuildPair(UniformScreen(Attribute(7, 7, true), 0), UniformScreen(0, 0))[0]);
  const Expected expected = Expect(pictures);
  const FlickerScore score = ScoreFlicker(Images(pictures));
  EXPECT_NEAR(score.meanSwing, Luminance(pictures[2].At(0)), 1e-12);
  EXPECT_NEAR(score.meanSwing, expected.mean, 1e-12);
  EXPECT_EQ(score.visiblePercent, 100);
  // Two of the three alone swing less: the third screen is counted.
  EXPECT_LT(ScoreFlicker(std::vector<FrameImage>{pictures[0].Image(), pictures[1].Image()}).meanSwing,
            score.meanSwing);
}

TEST(MeasurePixel, BrightnessAloneIsNoColourDifference) {
  // Normal and bright blue: the same colour at two luminances, a swing below the threshold.
  const std::uint32_t blue[] = {0xFF0000D8, 0xFF0000E1};
  const PixelFlicker f = MeasurePixel(blue);
  EXPECT_GT(f.swing, 0);
  EXPECT_LT(f.swing, kVisibleSwing);
  EXPECT_LT(f.colour, 1e-9);
  EXPECT_FALSE(f.Visible());
  EXPECT_FALSE(f.ColourOnly());
  EXPECT_FALSE(MeasurePixel(std::vector<std::uint32_t>{}).Visible());
}

TEST(FlickerMap, EachKindInItsHueAndTheRestDark) {
  // Left half: the colour-only pairs; right half: white against black; one column band the same.
  ScreenPlanes screen0 = UniformScreen(Attribute(4, 6, true), 0xF0);
  ScreenPlanes screen1 = UniformScreen(Attribute(5, 7, false), 0xF0);
  for (int row = 0; row < 24; ++row) {
    for (int c = 16; c < 32; ++c) {
      screen0.attributes[static_cast<std::size_t>(row * 32 + c)] = Attribute(7, 0, true);
      screen1.attributes[static_cast<std::size_t>(row * 32 + c)] = Attribute(0, 7, true);
    }
    screen1.attributes[static_cast<std::size_t>(row * 32 + 8)] = screen0.attributes[static_cast<std::size_t>(row * 32 + 8)];
  }
  const auto pictures = BuildPair(screen0, screen1);
  const auto images = Images(pictures);
  Picture mix, map;
  MixPictures(images[0], images[1], mix.Image());
  DrawFlickerMap(images, mix.Image(), map.Image());
  const Expected expected = Expect(pictures);
  std::size_t visible = 0, colourOnly = 0, dark = 0;
  for (std::size_t i = 0; i < std::size_t{kWidth * kHeight}; ++i) {
    const std::uint8_t* m = map.At(i);
    ASSERT_EQ(m[3], 255);
    const std::size_t x = i % kWidth;
    if (x >= 128) {
      ++visible;
      const auto s = static_cast<int>(std::lround(96 + 159 * expected.swings[i]));
      ASSERT_EQ(m[2], s) << i;
      ASSERT_EQ(m[1], s / 2) << i;
      ASSERT_EQ(m[0], 0) << i;
    } else if (x >= 64 && x < 72) {
      ++dark;
      const auto g = static_cast<int>(std::lround(std::pow(Luminance(mix.At(i)), 1 / 2.4) * 1.055 * 63 - 0.055 * 63));
      ASSERT_EQ(m[0], m[1]) << i;
      ASSERT_EQ(m[1], m[2]) << i;
      ASSERT_NEAR(m[0], g, 1) << i;
      ASSERT_LT(m[0], 64) << i;
    } else {
      ++colourOnly;
      ASSERT_EQ(m[2], 0) << i;
      ASSERT_GE(m[0], 96) << i;
      ASSERT_EQ(m[1], m[0] / 2) << i;
    }
  }
  EXPECT_EQ(visible, std::size_t{128 * kHeight});
  EXPECT_EQ(dark, std::size_t{8 * kHeight});
  EXPECT_EQ(colourOnly, std::size_t{120 * kHeight});
}

}  // namespace
