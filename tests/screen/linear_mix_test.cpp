// The mix of two lights: the sRGB transfer and the mix of two whole pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "screen/linear_mix.h"
#include "tests/support/reference/picture32.h"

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

// Pictures with padding past each row, every byte a marker that the mix must not write over.
constexpr std::uint8_t kMarker = 0xEE;
reference::Picture32 Padded(int width, int height, int padding) {
  return reference::Picture32::Padded(width, height, padding, kMarker);
}

TEST(MixPictures, EachComponentMixedInLightAlphaOpaqueEveryPitchKept) {
  // Three pictures of different pitches; each texel pairs components whose mixes are known.
  reference::Picture32 a = Padded(2, 2, 4), b = Padded(2, 2, 12), mixed = Padded(2, 2, 8);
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
  MixPictures(a.Image(), b.Image(), mixed.Image());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(mixed.At(x, y), texels[y][x].mix) << x << ", " << y;
  }
  EXPECT_TRUE(mixed.PaddingHolds(kMarker));
}

TEST(MixPictures, CoversOnlyTheSizeAllThreeShare) {
  reference::Picture32 a = Padded(3, 2, 0), b = Padded(2, 3, 0), mixed = Padded(3, 3, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      a.Set(x, y, 0xFF000000);
      b.Set(x, y, 0xFF000000);
    }
  MixPictures(a.Image(), b.Image(), mixed.Image());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(mixed.At(x, y), x < 2 && y < 2 ? 0xFF000000u : 0xEEEEEEEEu) << x << ", " << y;
}

TEST(MixPictures, ANullPictureLeavesTheTargetAlone) {
  reference::Picture32 a = Padded(1, 1, 0), mixed = Padded(1, 1, 0);
  MixPictures(a.Image(), FrameImage{}, mixed.Image());
  MixPictures(FrameImage{}, a.Image(), mixed.Image());
  EXPECT_EQ(mixed.At(0, 0), 0xEEEEEEEEu);
}

}  // namespace
