// The software rasterizer: pre-transformed triangles onto an A8R8G8B8 target with a D24 depth
// buffer, one texture stage.
//
// Direct3D 9's rules: pixel centres at integer coordinates, the top-left fill rule on vertex
// positions snapped to 1/256 pixel, attributes interpolated linearly in screen space, texel
// addresses floor(u * width) for point sampling and floor(u * width - 0.5) with 8-bit weights
// for bilinear. Every value is a fixed-point plane evaluated exactly, so the fast span loops
// give the same pixels as the per-pixel reference path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/deferred_clear.h"
#include "platform/d3d9/depth_buffer.h"
#include "platform/d3d9/pixel_buffer.h"

namespace d3d9 {

struct RasterVertex {
  float x, y, z;
  float u, v;
  std::uint32_t diffuse;  // A8R8G8B8
};

struct TexelLevel {
  const std::uint8_t* base = nullptr;
  std::ptrdiff_t pitch = 0;
  UINT width = 0;
  UINT height = 0;
};

struct SamplerSetup {
  const TexelLevel* levels = nullptr;
  UINT levelCount = 0;
  DWORD magFilter = D3DTEXF_POINT;
  DWORD minFilter = D3DTEXF_POINT;
  DWORD mipFilter = D3DTEXF_NONE;
  DWORD addressU = D3DTADDRESS_WRAP;
  DWORD addressV = D3DTADDRESS_WRAP;
  std::uint32_t borderColor = 0;
  DWORD maxMipLevel = 0;
  float mipLodBias = 0.0f;
  bool opaque = false;  // X8R8G8B8: the unused byte reads as full alpha
};

struct StageSetup {
  DWORD colorOp = D3DTOP_MODULATE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_SELECTARG1;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  std::uint32_t textureFactor = 0xFFFFFFFFu;
};

// Alpha test, blending and the colour write mask; any of them sends drawing pixel by pixel.
struct BlendSetup {
  bool perPixel = false;
  bool alphaTest = false;
  DWORD alphaFunc = D3DCMP_ALWAYS;
  std::uint32_t alphaRef = 0;
  bool enabled = false;
  DWORD srcBlend = 2;   // D3DBLEND_ONE
  DWORD destBlend = 1;  // D3DBLEND_ZERO
  DWORD op = 1;         // D3DBLENDOP_ADD
  std::uint32_t factor = 0xFFFFFFFFu;
  std::uint32_t writeMask = 0xFFFFFFFFu;  // per byte
};

struct DrawSetup {
  DWORD cullMode = D3DCULL_CCW;
  bool depthTest = false;
  DWORD depthFunc = D3DCMP_LESSEQUAL;
  bool depthWrite = true;
  bool hasDiffuse = false;  // otherwise the diffuse colour is opaque white
  bool flatShading = false;
  const SamplerSetup* sampler = nullptr;  // null: no texture on stage 0
  StageSetup stage;
  BlendSetup blend;
};

struct RasterTarget {
  PixelView colour;
  DepthBuffer* depth = nullptr;          // may be null
  DeferredClear* pendingClear = nullptr;  // may be null
};

// One triangle of a draw call. `reversed` marks the odd triangles of a strip, whose vertex order
// is flipped for culling.
struct Triangle {
  const RasterVertex* a;
  const RasterVertex* b;
  const RasterVertex* c;
  bool reversed;
};

// Draws the triangles as if one after the other.
void DrawTriangles(const RasterTarget& target, const DrawSetup& setup, const Triangle* triangles,
                   std::size_t count);

}  // namespace d3d9
