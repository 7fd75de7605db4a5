// Stage 0 of the texture blending: the colour and alpha operations on the texel, the diffuse
// colour and the texture factor.
#pragma once

#include <cstdint>

#include "platform/d3d9/types/d3d9types.h"

namespace d3d9 {

struct StageSetup {
  DWORD colorOp = D3DTOP_MODULATE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_SELECTARG1;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  std::uint32_t textureFactor = 0xFFFFFFFFu;

  bool operator==(const StageSetup&) const = default;
};

inline std::uint32_t Channel(std::uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// The stage's result for one pixel, A8R8G8B8.
std::uint32_t Shade(const StageSetup& stage, std::uint32_t texel, std::uint32_t diffuse);

// The stage as Direct3D 9 runs it where no texture is bound: an operation that names the
// texture hands the current colour (or alpha) on instead.
StageSetup WithoutTexture(const StageSetup& stage);

// True when the stage hands the texel on unchanged: MODULATE by opaque white, or a plain select.
bool PassesTexel(const StageSetup& stage, bool hasDiffuse);

}  // namespace d3d9
