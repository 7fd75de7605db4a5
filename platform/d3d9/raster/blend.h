// What happens to a shaded pixel on its way into the target: the comparisons of the alpha and
// depth tests, and alpha blending with the colour write mask.
#pragma once

#include <cstdint>

#include "platform/d3d9/types/d3d9types.h"

namespace d3d9 {

// Whether `value` passes against `reference` under a D3DCMPFUNC; an unknown one always passes.
bool ComparePasses(DWORD func, std::uint32_t value, std::uint32_t reference);

// Alpha test, blending and the colour write mask; any of them sends drawing pixel by pixel.
struct BlendSetup {
  bool perPixel = false;
  bool alphaTest = false;
  DWORD alphaFunc = D3DCMP_ALWAYS;
  std::uint32_t alphaRef = 0;
  bool enabled = false;
  DWORD srcBlend = D3DBLEND_ONE;
  DWORD destBlend = D3DBLEND_ZERO;
  DWORD op = D3DBLENDOP_ADD;
  std::uint32_t factor = 0xFFFFFFFFu;
  std::uint32_t writeMask = 0xFFFFFFFFu;  // per byte

  bool operator==(const BlendSetup&) const = default;
};

// src blended over dst by the blend factors and operation (blending on).
std::uint32_t BlendPixel(const BlendSetup& b, std::uint32_t src, std::uint32_t dst);

}  // namespace d3d9
