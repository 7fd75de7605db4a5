// Screens of pseudo-random bitmap and attribute bytes, the same for every run, so that every
// palette index and every bit pattern turns up as in a busy picture.
#pragma once

#include <cstdint>

#include "screen/frame_pair.h"

inline ScreenPlanes BusyPlanes(int cellHeight, std::uint32_t seed) {
  ScreenPlanes planes;
  planes.cellHeight = cellHeight;
  planes.attributes.resize(static_cast<std::size_t>(32 * (192 / cellHeight)));
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(seed >> 24);
  };
  for (std::uint8_t& byte : planes.bitmap) byte = next();
  for (std::uint8_t& byte : planes.attributes) byte = next();
  return planes;
}
