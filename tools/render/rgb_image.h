// Pictures as the tool writes them: 8-bit RGB, three bytes per pixel, rows packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/flicker.h"
#include "screen/linear_mix.h"

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, red first

  std::uint8_t* Pixel(int x, int y) { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
  const std::uint8_t* Pixel(int x, int y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// Copies a 32-bit A8R8G8B8 picture (stored B, G, R, A) into RGB, dropping alpha. Rows are
// stepped by pitch, so padding past each row's last texel is never read.
RgbImage RgbFromXrgb(const std::uint8_t* base, std::ptrdiff_t pitch, int width, int height);

// Every pixel as a scale × scale block.
RgbImage Enlarge(const RgbImage& image, int scale);

enum class MixMode {
  Linear,  // as the eye mixes alternating light: LinearMixComponent
  Stored,  // the plain average of the stored 8-bit values
};

// One component of the mix of a and b; both modes round to nearest, halves upward.
std::uint8_t MixComponent(std::uint8_t a, std::uint8_t b, MixMode mode);

// The two pictures must have the same size; an empty image comes back otherwise.
RgbImage Mix(const RgbImage& a, const RgbImage& b, MixMode mode);
// The same, each component mixed by table (a palette's: palette.h).
RgbImage Mix(const RgbImage& a, const RgbImage& b, const MixTable& table);

// The mix of three pictures (a tricolour picture's), by mode; empty when the sizes differ.
RgbImage Mix(const RgbImage& a, const RgbImage& b, const RgbImage& c, MixMode mode);

// The picture as D3DFMT_A8R8G8B8 texels, rows packed, and a view of them for the screen core.
struct XrgbPicture {
  explicit XrgbPicture(const RgbImage& image);
  FrameImage Image() { return {reinterpret_cast<std::uint8_t*>(texels.data()), width * 4, width, height}; }

  int width = 0, height = 0;
  std::vector<std::uint32_t> texels;
};

// The flicker map (flicker.h) of pictures of one size over their mix; empty when the sizes differ.
RgbImage FlickerMapImage(const std::vector<const RgbImage*>& screens, const RgbImage& mix);

// The flicker score (flicker.h) of pictures of one size; all zero when the sizes differ.
FlickerScore FlickerScoreOf(const std::vector<const RgbImage*>& screens);
