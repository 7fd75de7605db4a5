// What the display should show for a picture drawn by the viewer with filter 0: the core's
// picture, placed and scaled by the geometry, black elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/frame_pair.h"
#include "screen/linear_mix.h"
#include "screen/screen_file.h"
#include "screen/settings.h"
#include "tests/support/reference/picture32.h"

namespace reference {

// The picture the core builds into a texture of exactly 256·N × 192·N texels.
inline Picture32 BuiltPicture(::Picture picture, const ScreenImage& screen0, const ScreenImage& screen1,
                              const ViewerSettings& settings) {
  Picture32 texture;
  texture.width = 256 * settings.texturemode;
  texture.height = 192 * settings.texturemode;
  texture.pixels.assign(static_cast<std::size_t>(texture.width) * texture.height, 0);
  const FrameImage target{reinterpret_cast<std::uint8_t*>(texture.pixels.data()),
                          static_cast<std::ptrdiff_t>(texture.width) * 4, texture.width, texture.height};
  BuildFramePair(picture, screen0, screen1, settings, BuildColourTables(settings), target);
  return texture;
}

// Point sampling with pixel centres at integer coordinates: the quad runs from X0 (u = 0) to
// X0 + W - 1 (u = 1), covers the centres X0 .. X0 + W - 2 by the top-left rule, and pixel x
// takes texel floor((x - X0) · texW / (W - 1)); likewise down.
inline Picture32 PlacedPicture(const Picture32& texture, const DisplayGeometry& geometry, int width, int height) {
  Picture32 frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  if (geometry.W < 2 || geometry.H < 2) return frame;
  for (int y = geometry.Y0; y < geometry.Y0 + geometry.H - 1; ++y) {
    if (y < 0 || y >= height) continue;
    const auto ty = static_cast<int>(static_cast<std::int64_t>(y - geometry.Y0) * texture.height / (geometry.H - 1));
    for (int x = geometry.X0; x < geometry.X0 + geometry.W - 1; ++x) {
      if (x < 0 || x >= width) continue;
      const auto tx = static_cast<int>(static_cast<std::int64_t>(x - geometry.X0) * texture.width / (geometry.W - 1));
      frame.pixels[static_cast<std::size_t>(y) * width + x] = texture.At(tx, ty);
    }
  }
  return frame;
}

inline Picture32 ExpectedFrame(::Picture picture, const ScreenImage& screen0, const ScreenImage& screen1,
                               const ViewerSettings& settings) {
  return PlacedPicture(BuiltPicture(picture, screen0, screen1, settings), ComputeGeometry(settings), settings.width,
                       settings.height);
}

// Texel by texel, each component as LinearMixComponent mixes it; alpha 255.
inline Picture32 MixedPicture(const Picture32& a, const Picture32& b) {
  Picture32 mixed = a;
  for (std::size_t i = 0; i < mixed.pixels.size() && i < b.pixels.size(); ++i) {
    std::uint32_t texel = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
      texel |= std::uint32_t{LinearMixComponent(static_cast<std::uint8_t>(a.pixels[i] >> shift),
                                                static_cast<std::uint8_t>(b.pixels[i] >> shift))}
               << shift;
    }
    mixed.pixels[i] = texel;
  }
  return mixed;
}

// The steady view of the mix: both pictures mixed in their texture, then placed.
inline Picture32 ExpectedMixFrame(const ScreenImage& screen0, const ScreenImage& screen1,
                                  const ViewerSettings& settings) {
  return PlacedPicture(MixedPicture(BuiltPicture(::Picture::A, screen0, screen1, settings),
                                    BuiltPicture(::Picture::B, screen0, screen1, settings)),
                       ComputeGeometry(settings), settings.width, settings.height);
}

// The three frames the viewer's views show, for naming what a display showed.
struct ViewPictures {
  Picture32 a, b, mix;

  // 'A', 'B' or 'M' for a frame that is exactly that picture, '?' for any other.
  char Name(const std::vector<std::uint32_t>& pixels) const {
    return pixels == a.pixels ? 'A' : pixels == b.pixels ? 'B' : pixels == mix.pixels ? 'M' : '?';
  }
};

inline ViewPictures ExpectedViewPictures(const ScreenImage& screen0, const ScreenImage& screen1,
                                         const ViewerSettings& settings) {
  return {ExpectedFrame(::Picture::A, screen0, screen1, settings), ExpectedFrame(::Picture::B, screen0, screen1, settings),
          ExpectedMixFrame(screen0, screen1, settings)};
}

}  // namespace reference
