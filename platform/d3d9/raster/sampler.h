// Texture sampling for the rasterizer: level choice, address modes, point and bilinear filters,
// and the span loops of screen-aligned drawing.
//
// Texel addresses are floor(u * width) for point sampling and floor(u * width - 0.5) with 8-bit
// weights for bilinear, from fixed-point planes, so that the span loops give exactly the
// values of the per-pixel path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/types/d3d9types.h"
#include "platform/d3d9/raster/fixed_point.h"

namespace d3d9 {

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

  bool operator==(const SamplerSetup&) const = default;
};

// Texture coordinate i of n under an address mode; *border is set where D3DTADDRESS_BORDER
// leaves the texture.
int MapCoord(i64 i, int n, DWORD mode, bool* border);

// The texels of one triangle.
class TriangleSampler {
 public:
  // Chooses the level and filter and makes the coordinate planes; false where they would not
  // fit. [minX, maxX] are the columns the triangle may cover.
  bool Setup(const SamplerSetup& sampler, const PlaneSetup& s, const float u[3], const float v[3], i64 minX,
             i64 maxX);

  // The texels of pixels [x0, x1) of row y into dst[x0] .. dst[x1 - 1].
  void Run(std::uint32_t* dst, int y, int x0, int x1);

 private:
  std::uint32_t PointAt(i64 S, i64 T) const;
  std::uint32_t LinearAt(i64 S, i64 T) const;
  void PointRow(std::uint32_t* dst, i64 S, i64 T, int x0, int x1);
  void PointTexels(std::uint32_t* dst, i64 S, i64 T, int x0, int x1);
  void LinearRow(std::uint32_t* dst, i64 S, i64 T, int x0, int x1);
  // The pixels [*ia, *ib) of [x0, x1) whose texels need no address mode; S is the texel
  // coordinate (less half a texel for bilinear) at x0, dS its step.
  void InsideRange(i64 S, i64 dS, int x0, int x1, int* ia, int* ib) const;

  const SamplerSetup* sampler_ = nullptr;
  const TexelLevel* level_ = nullptr;
  bool linear_ = false;
  Plane s_, t_;
  std::vector<std::uint16_t> blended_;
  // For screen-aligned drawing, the texel column (and bilinear weights) of each pixel column,
  // the same on every row.
  int columnX0_ = 0;
  int insideFirst_ = 0, insideEnd_ = 0;  // the columns InsideRange gives, as [first, end)
  std::vector<std::int32_t> columnIndex_;
  std::vector<std::uint16_t> columnWeights_;
  // Point-sampled texels of every column of the last texel row taken, where rows repeat.
  std::vector<std::uint32_t> reuse_;
  i64 reuseRow_ = 0;
  bool reuseValid_ = false;
};

}  // namespace d3d9
