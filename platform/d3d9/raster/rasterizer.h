// The software rasterizer: pre-transformed triangles onto an A8R8G8B8 target with a D24 depth
// buffer, one texture stage.
//
// Direct3D 9's rules: pixel centres at integer coordinates, the top-left fill rule on vertex
// positions snapped to 1/256 pixel, attributes interpolated linearly in screen space. Every
// value is a fixed-point plane evaluated exactly, so the fast span loops give the same pixels
// as the per-pixel reference path. Sampling is in sampler.h, the texture stage in
// texture_stage.h, the tests and blending in blend.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/raster/blend.h"
#include "platform/d3d9/types/d3d9types.h"
#include "platform/d3d9/raster/deferred_clear.h"
#include "platform/d3d9/raster/depth_buffer.h"
#include "platform/d3d9/raster/pixel_buffer.h"
#include "platform/d3d9/raster/raster_workers.h"
#include "platform/d3d9/raster/sampler.h"
#include "platform/d3d9/raster/texture_stage.h"

namespace d3d9 {

struct RasterVertex {
  float x, y, z;
  float u, v;
  std::uint32_t diffuse;  // A8R8G8B8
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

  bool operator==(const DrawSetup&) const = default;
};

struct RasterTarget {
  PixelView colour;
  DepthBuffer* depth = nullptr;          // may be null
  DeferredClear* pendingClear = nullptr;  // may be null
  RasterWorkers* workers = nullptr;       // null: drawn on the caller's thread
};

// One triangle of a draw call. `reversed` marks the odd triangles of a strip, whose vertex order
// is flipped for culling.
struct Triangle {
  const RasterVertex* a;
  const RasterVertex* b;
  const RasterVertex* c;
  bool reversed;
};

// Draws the triangles as if one after the other; in bands of rows on the target's workers where
// the batch is large enough, with the same pixels.
void DrawTriangles(const RasterTarget& target, const DrawSetup& setup, const Triangle* triangles,
                   std::size_t count);

}  // namespace d3d9
