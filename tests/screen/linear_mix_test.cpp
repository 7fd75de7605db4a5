// The mix of two lights: the sRGB transfer and the mix of two whole pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "screen/linear_mix.h"

namespace {

TEST(SrgbTransfer, EndpointsThresholdsAndRoundTrip) {
  EXPECT_EQ(SrgbToLinear(0.0), 0.0);
  EXPECT_DOUBLE_EQ(SrgbToLinear(1.0), 1.0);
  EXPECT_DOUBLE_EQ(SrgbToLinear(0.04045), 0.04045 / 12.92);
  EXPECT_NEAR(SrgbToLinear(0.5), 0.21404114048223255, 1e-15);
  EXPECT_DOUBLE_EQ(LinearToSrgb(1.0), 1.0);
  EXPECT_DOUBLE_EQ(LinearToSrgb(0.0031308), 0.0031308 * 12.92);
  EXPECT_NEAR(LinearToSrgb(0.5), 0.7353569830524495, 1e-15);
  for (int c = 0; c < 256; ++c) EXPECT_NEAR(LinearToSrgb(SrgbToLinear(c / 255.0)) * 255.0, c, 1e-9);
}

// A picture with padding past each row, filled with a marker the mix must not write over.
struct PaddedPicture {
  static constexpr std::uint8_t kMarker = 0xEE;
  PaddedPicture(int width, int height, int padding)
      : pitch(width * 4 + padding), bytes(static_cast<std::size_t>(pitch) * height, kMarker) {
    image = {bytes.data(), pitch, width, height};
  }
  void Set(int x, int y, std::uint32_t xrgb) {
    std::uint8_t* texel = bytes.data() + y * pitch + x * 4;
    for (int k = 0; k < 4; ++k) texel[k] = static_cast<std::uint8_t>(xrgb >> (8 * k));
  }
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* texel = bytes.data() + y * pitch + x * 4;
    return std::uint32_t{texel[0]} | std::uint32_t{texel[1]} << 8 | std::uint32_t{texel[2]} << 16 |
           std::uint32_t{texel[3]} << 24;
  }
  std::ptrdiff_t pitch;
  std::vector<std::uint8_t> bytes;
  FrameImage image;
};

TEST(MixPictures, EachComponentMixedInLightAlphaOpaqueEveryPitchKept) {
  // Three pictures of different pitches; each texel pairs components whose mixes are known.
  PaddedPicture a(2, 2, 4), b(2, 2, 12), mixed(2, 2, 8);
  struct Texel {
    std::uint32_t a, b, mix;
  };
  const Texel texels[2][2] = {
      {{0xFFD80000, 0xFF0000E1, 0xFF9E00A5}, {0xFF000000, 0xFFFFFFFF, 0xFFBCBCBC}},
      // Alpha never enters the mix; 216 with 225 is 220.56 in light, 1 with 2 a half rounded up.
      {{0x00D8D801, 0x12E1E102, 0xFFDDDD02}, {0xFF64C800, 0xFFC864FF, 0xFFA0A0BC}},
  };
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      a.Set(x, y, texels[y][x].a);
      b.Set(x, y, texels[y][x].b);
    }
  }
  MixPictures(a.image, b.image, mixed.image);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(mixed.At(x, y), texels[y][x].mix) << x << ", " << y;
    for (std::ptrdiff_t i = 8; i < mixed.pitch; ++i)
      EXPECT_EQ(mixed.bytes[static_cast<std::size_t>(y * mixed.pitch + i)], PaddedPicture::kMarker)
          << "padding of row " << y;
  }
}

TEST(MixPictures, CoversOnlyTheSizeAllThreeShare) {
  PaddedPicture a(3, 2, 0), b(2, 3, 0), mixed(3, 3, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      a.Set(x, y, 0xFF000000);
      b.Set(x, y, 0xFF000000);
    }
  MixPictures(a.image, b.image, mixed.image);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(mixed.At(x, y), x < 2 && y < 2 ? 0xFF000000u : 0xEEEEEEEEu) << x << ", " << y;
}

TEST(MixPictures, ANullPictureLeavesTheTargetAlone) {
  PaddedPicture a(1, 1, 0), mixed(1, 1, 0);
  MixPictures(a.image, FrameImage{}, mixed.image);
  MixPictures(FrameImage{}, a.image, mixed.image);
  EXPECT_EQ(mixed.At(0, 0), 0xEEEEEEEEu);
}

}  // namespace
