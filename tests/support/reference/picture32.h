// The tests' one picture type: 32-bit pixels in the order of D3DFMT_A8R8G8B8 (blue, green, red,
// alpha in memory), for what the code under test is given and for what it should give back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/display/display.h"
#include "screen/frame_pair.h"

namespace reference {

// Rows follow each other without padding unless the picture is made Padded; then each row is
// `pitch` bytes long, any number of bytes past its last pixel, and `pixels` is the memory of all
// rows, the padding holding a marker that no reader may take and no writer may touch.
struct Picture32 {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::ptrdiff_t pitch = 0;  // 0: width * 4

  // Every byte `marker`, pixels and padding alike.
  static Picture32 Padded(int width, int height, std::ptrdiff_t padding, std::uint8_t marker) {
    Picture32 picture;
    picture.width = width;
    picture.height = height;
    picture.pitch = std::ptrdiff_t{width} * 4 + padding;
    picture.pixels.resize((static_cast<std::size_t>(picture.pitch) * static_cast<std::size_t>(height) + 3) / 4);
    std::memset(picture.pixels.data(), marker, picture.pixels.size() * 4);
    return picture;
  }

  std::ptrdiff_t Pitch() const { return pitch != 0 ? pitch : std::ptrdiff_t{width} * 4; }
  const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(pixels.data()); }
  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(pixels.data()); }

  std::uint32_t At(int x, int y) const {
    std::uint32_t pixel;
    std::memcpy(&pixel, Bytes() + Offset(x, y), 4);
    return pixel;
  }
  void Set(int x, int y, std::uint32_t pixel) { std::memcpy(Bytes() + Offset(x, y), &pixel, 4); }

  // 0xRRGGBB of every pixel, row after row: what a screen shows of it.
  std::vector<std::uint32_t> Rgb() const {
    std::vector<std::uint32_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) rgb.push_back(At(x, y) & 0xFFFFFFu);
    return rgb;
  }

  // Whether every byte past the rows' last pixels is still `marker`.
  bool PaddingHolds(std::uint8_t marker) const {
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = Bytes() + static_cast<std::ptrdiff_t>(y) * Pitch();
      if (!std::all_of(row + std::ptrdiff_t{width} * 4, row + Pitch(), [&](std::uint8_t b) { return b == marker; }))
        return false;
    }
    return true;
  }

  // For the screen core, and for a display (with the frame's id, 0 for none).
  FrameImage Image() { return {Bytes(), Pitch(), width, height}; }
  d3d9::FrameView View(std::uint64_t frameId = 0) const {
    return {Bytes(), static_cast<UINT>(width), static_cast<UINT>(height), Pitch(), frameId};
  }

 private:
  std::size_t Offset(int x, int y) const {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(y) * Pitch() + std::ptrdiff_t{x} * 4);
  }
};

// New pixels from a seeded generator, a different colour in almost every pixel and a random
// alpha that must not show; the padding stays as it was.
inline void FillSeeded(Picture32& picture, std::uint32_t seed) {
  std::uint32_t state = seed;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      state = state * 1664525u + 1013904223u;
      picture.Set(x, y, state >> 8 | state << 24);
    }
  }
}

// A seeded picture whose rows are padded by `padding` bytes of 0xAB.
inline Picture32 SeededPicture(int width, int height, std::uint32_t seed, std::ptrdiff_t padding) {
  Picture32 picture = Picture32::Padded(width, height, padding, 0xAB);
  FillSeeded(picture, seed);
  return picture;
}

}  // namespace reference
