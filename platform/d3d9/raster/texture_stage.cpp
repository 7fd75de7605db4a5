#include "platform/d3d9/raster/texture_stage.h"

#include <algorithm>

namespace d3d9 {

namespace {

std::uint32_t Argument(DWORD arg, std::uint32_t texel, std::uint32_t diffuse, std::uint32_t factor) {
  std::uint32_t value;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE: value = texel; break;
    case D3DTA_TFACTOR: value = factor; break;
    // Vertices' specular colours are not read; one without reads as opaque white.
    case D3DTA_SPECULAR: value = 0xFFFFFFFFu; break;
    default: value = diffuse; break;  // D3DTA_DIFFUSE, and D3DTA_CURRENT on stage 0
  }
  if (arg & D3DTA_COMPLEMENT) value = ~value;
  if (arg & D3DTA_ALPHAREPLICATE) {
    const std::uint32_t a = value >> 24;
    value = (a << 24) | (a << 16) | (a << 8) | a;
  }
  return value;
}

std::uint32_t Combine(DWORD op, std::uint32_t a1, std::uint32_t a2, std::uint32_t current, int shift) {
  const std::uint32_t x = Channel(a1, shift), y = Channel(a2, shift);
  switch (op) {
    case D3DTOP_DISABLE: return Channel(current, shift);
    case D3DTOP_SELECTARG1: return x;
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE: return (x * y + 127) / 255;
    case D3DTOP_MODULATE2X: return std::min<std::uint32_t>(2 * ((x * y + 127) / 255), 255);
    case D3DTOP_MODULATE4X: return std::min<std::uint32_t>(4 * ((x * y + 127) / 255), 255);
    case D3DTOP_ADD: return std::min<std::uint32_t>(x + y, 255);
    case D3DTOP_ADDSIGNED: return static_cast<std::uint32_t>(std::clamp<int>(static_cast<int>(x + y) - 128, 0, 255));
    case D3DTOP_SUBTRACT: return x > y ? x - y : 0;
    default: return x;
  }
}

bool IsTexelArg(DWORD arg) { return arg == D3DTA_TEXTURE; }

bool IsWhiteArg(DWORD arg, bool hasDiffuse, std::uint32_t factor) {
  if (arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT) return !hasDiffuse;
  if (arg == D3DTA_TFACTOR) return factor == 0xFFFFFFFFu;
  return false;
}

}  // namespace

std::uint32_t Shade(const StageSetup& stage, std::uint32_t texel, std::uint32_t diffuse) {
  const std::uint32_t c1 = Argument(stage.colorArg1, texel, diffuse, stage.textureFactor);
  const std::uint32_t c2 = Argument(stage.colorArg2, texel, diffuse, stage.textureFactor);
  // A disabled colour operation disables the alpha one too.
  const DWORD alphaOp = stage.colorOp == D3DTOP_DISABLE ? D3DTOP_DISABLE : stage.alphaOp;
  const std::uint32_t a1 = Argument(stage.alphaArg1, texel, diffuse, stage.textureFactor);
  const std::uint32_t a2 = Argument(stage.alphaArg2, texel, diffuse, stage.textureFactor);
  return Combine(stage.colorOp, c1, c2, diffuse, 0) | (Combine(stage.colorOp, c1, c2, diffuse, 8) << 8) |
         (Combine(stage.colorOp, c1, c2, diffuse, 16) << 16) | (Combine(alphaOp, a1, a2, diffuse, 24) << 24);
}

StageSetup WithoutTexture(const StageSetup& stage) {
  StageSetup out = stage;
  auto readsTexture = [](DWORD op, DWORD arg1, DWORD arg2) {
    auto texture = [](DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    if (op == D3DTOP_DISABLE) return false;
    if (op == D3DTOP_SELECTARG1) return texture(arg1);
    if (op == D3DTOP_SELECTARG2) return texture(arg2);
    return texture(arg1) || texture(arg2);
  };
  if (readsTexture(stage.colorOp, stage.colorArg1, stage.colorArg2)) {
    out.colorOp = D3DTOP_SELECTARG1;
    out.colorArg1 = D3DTA_CURRENT;
  }
  if (readsTexture(stage.alphaOp, stage.alphaArg1, stage.alphaArg2)) {
    out.alphaOp = D3DTOP_SELECTARG1;
    out.alphaArg1 = D3DTA_CURRENT;
  }
  return out;
}

bool PassesTexel(const StageSetup& s, bool hasDiffuse) {
  auto passes = [&](DWORD op, DWORD arg1, DWORD arg2) {
    if (op == D3DTOP_SELECTARG1) return IsTexelArg(arg1);
    if (op == D3DTOP_SELECTARG2) return IsTexelArg(arg2);
    if (op == D3DTOP_MODULATE)
      return (IsTexelArg(arg1) && IsWhiteArg(arg2, hasDiffuse, s.textureFactor)) ||
             (IsTexelArg(arg2) && IsWhiteArg(arg1, hasDiffuse, s.textureFactor));
    return false;
  };
  return passes(s.colorOp, s.colorArg1, s.colorArg2) && passes(s.alphaOp, s.alphaArg1, s.alphaArg2);
}

}  // namespace d3d9
