// What a scene is made of: the clears and draws a device records between two presents, with
// every input they read (states, vertices, the texture and the version of its texels), so that
// two scenes of equal commands draw the same pixels.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "platform/d3d9/com_object.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/d3d9/raster/rasterizer.h"

namespace d3d9 {

struct ClearCommand {
  DWORD flags = 0;
  std::uint32_t colour = 0;
  std::uint32_t depth = 0;  // D24
  std::vector<D3DRECT> rects;  // empty: the whole target

  bool Whole(DWORD flag) const { return (flags & flag) != 0 && rects.empty(); }
};

struct DrawCommand {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT count = 0;
  DrawSetup setup;  // with no sampler pointer; the sampler is `sampler` when textured
  bool textured = false;
  SamplerSetup sampler;  // with no level pointer; the levels are the texture's
  PrivateRef<Texture> texture;
  std::uint64_t textureContent = 0;
  std::vector<RasterVertex> vertices;
};

using SceneCommand = std::variant<ClearCommand, DrawCommand>;

// Vertices and rectangles are compared bit for bit, so that no two inputs that could draw
// differently are taken for the same.
bool SameCommands(const std::vector<SceneCommand>& a, const std::vector<SceneCommand>& b);

}  // namespace d3d9
