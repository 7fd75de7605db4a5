#include "platform/d3d9/raster/blend.h"

#include <algorithm>

#include "platform/d3d9/raster/texture_stage.h"

namespace d3d9 {

bool ComparePasses(DWORD func, std::uint32_t value, std::uint32_t reference) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
  }
}

namespace {

std::uint32_t BlendFactor(DWORD factor, std::uint32_t src, std::uint32_t dst, std::uint32_t constant, int shift) {
  const std::uint32_t sa = src >> 24, da = dst >> 24;
  switch (factor) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return Channel(src, shift);
    case D3DBLEND_INVSRCCOLOR: return 255 - Channel(src, shift);
    case D3DBLEND_SRCALPHA: return sa;
    case D3DBLEND_INVSRCALPHA: return 255 - sa;
    case D3DBLEND_DESTALPHA: return da;
    case D3DBLEND_INVDESTALPHA: return 255 - da;
    case D3DBLEND_DESTCOLOR: return Channel(dst, shift);
    case D3DBLEND_INVDESTCOLOR: return 255 - Channel(dst, shift);
    case D3DBLEND_SRCALPHASAT: return shift == 24 ? 255 : std::min(sa, 255 - da);
    case D3DBLEND_BLENDFACTOR: return Channel(constant, shift);
    case D3DBLEND_INVBLENDFACTOR: return 255 - Channel(constant, shift);
    default: return 255;
  }
}

}  // namespace

std::uint32_t BlendPixel(const BlendSetup& b, std::uint32_t src, std::uint32_t dst) {
  DWORD srcFactor = b.srcBlend, dstFactor = b.destBlend;
  // The two "both" factors set the destination factor as well, overriding it.
  if (srcFactor == D3DBLEND_BOTHSRCALPHA) {
    srcFactor = D3DBLEND_SRCALPHA;
    dstFactor = D3DBLEND_INVSRCALPHA;
  } else if (srcFactor == D3DBLEND_BOTHINVSRCALPHA) {
    srcFactor = D3DBLEND_INVSRCALPHA;
    dstFactor = D3DBLEND_SRCALPHA;
  }
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int s = static_cast<int>((Channel(src, shift) * BlendFactor(srcFactor, src, dst, b.factor, shift) + 127) / 255);
    const int d = static_cast<int>((Channel(dst, shift) * BlendFactor(dstFactor, src, dst, b.factor, shift) + 127) / 255);
    int value;
    switch (b.op) {
      case D3DBLENDOP_SUBTRACT: value = s - d; break;
      case D3DBLENDOP_REVSUBTRACT: value = d - s; break;
      case D3DBLENDOP_MIN: value = static_cast<int>(std::min(Channel(src, shift), Channel(dst, shift))); break;
      case D3DBLENDOP_MAX: value = static_cast<int>(std::max(Channel(src, shift), Channel(dst, shift))); break;
      default: value = s + d; break;  // D3DBLENDOP_ADD
    }
    out |= static_cast<std::uint32_t>(std::clamp(value, 0, 255)) << shift;
  }
  return out;
}

}  // namespace d3d9
