// From the device's state to what the rasterizer draws: the layout of a flexible vertex format,
// the vertices fetched from a stream, the render, stage and sampler states as a DrawSetup, and
// the triangles of a primitive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_state.h"
#include "platform/d3d9/raster/rasterizer.h"

namespace d3d9 {

// Byte offsets inside one vertex, -1 for what the format does not have.
struct FvfLayout {
  UINT size = 0;  // 0 for a format without a position
  int diffuse = -1;
  int texcoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  UINT texcoordSize[8] = {};
};

FvfLayout LayoutOf(DWORD fvf);

// The bytes of one vertex of a flexible vertex format, 0 for a format without a position.
inline UINT FvfVertexSize(DWORD fvf) { return LayoutOf(fvf).size; }

// `count` vertices from `base`, `stride` bytes apart: position, the texture coordinates of set
// `texcoordSet` (0 where the format has no such set) and the diffuse colour (opaque white where
// it has none).
std::vector<RasterVertex> FetchVertices(const std::uint8_t* base, UINT stride, std::size_t count,
                                        const FvfLayout& layout, DWORD texcoordSet);

// The states of a draw; the sampler of stage 0 is left for SamplerFor.
DrawSetup SetupFor(const DeviceState& state, bool hasDepth, bool hasDiffuse);

// The sampler states of stage 0 over a texture's levels.
SamplerSetup SamplerFor(const DeviceState& state, const std::vector<TexelLevel>& levels, D3DFORMAT format);

// The vertices a primitive of `count` triangles uses.
std::uint64_t VertexCount(D3DPRIMITIVETYPE type, UINT count);

// The triangles of a list, strip or fan over `vertices`.
std::vector<Triangle> AssembleTriangles(D3DPRIMITIVETYPE type, const RasterVertex* vertices, UINT count);

}  // namespace d3d9
