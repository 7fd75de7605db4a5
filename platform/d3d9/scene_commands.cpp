#include "platform/d3d9/scene_commands.h"

#include <cstring>

namespace d3d9 {

namespace {

bool SameRects(const std::vector<D3DRECT>& a, const std::vector<D3DRECT>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(D3DRECT)) == 0);
}

bool SameCommand(const ClearCommand& a, const ClearCommand& b) {
  return a.flags == b.flags && a.colour == b.colour && a.depth == b.depth && SameRects(a.rects, b.rects);
}

bool SameCommand(const DrawCommand& a, const DrawCommand& b) {
  return a.type == b.type && a.count == b.count && a.setup == b.setup && a.textured == b.textured &&
         (!a.textured || (a.sampler == b.sampler && a.texture.get() == b.texture.get() &&
                          a.textureContent == b.textureContent)) &&
         a.vertices.size() == b.vertices.size() &&
         std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(RasterVertex)) == 0;
}

}  // namespace

bool SameCommands(const std::vector<SceneCommand>& a, const std::vector<SceneCommand>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].index() != b[i].index()) return false;
    const bool same = std::visit(
        [&](const auto& x) { return SameCommand(x, std::get<std::decay_t<decltype(x)>>(b[i])); }, a[i]);
    if (!same) return false;
  }
  return true;
}

}  // namespace d3d9
