#include "platform/d3d9/scene_memo.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace d3d9 {

namespace {

std::atomic<bool> memoAllowed{true};
std::atomic<std::uint64_t> lastId{0};

bool SameRects(const std::vector<D3DRECT>& a, const std::vector<D3DRECT>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(D3DRECT)) == 0);
}

bool SameCommand(const ClearCommand& a, const ClearCommand& b) {
  return a.flags == b.flags && a.colour == b.colour && a.depth == b.depth && SameRects(a.rects, b.rects);
}

bool SameCommand(const DrawCommand& a, const DrawCommand& b) {
  // Vertices are compared bit for bit, so that no two inputs that could draw differently match.
  return a.type == b.type && a.count == b.count && a.setup == b.setup && a.textured == b.textured &&
         (!a.textured || (a.sampler == b.sampler && a.texture.get() == b.texture.get() &&
                          a.textureContent == b.textureContent)) &&
         a.vertices.size() == b.vertices.size() &&
         std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(RasterVertex)) == 0;
}

}  // namespace

void AllowSceneMemo(bool allow) { memoAllowed = allow; }
bool SceneMemoAllowed() { return memoAllowed.load(std::memory_order_relaxed); }

std::uint64_t NextUniqueId() { return ++lastId; }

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

SceneMemo::Scene* SceneMemo::Find(const std::vector<SceneCommand>& commands) {
  for (const auto& scene : scenes_) {
    if (SameCommands(scene->commands, commands)) {
      scene->lastUse = ++clock_;
      return scene.get();
    }
  }
  return nullptr;
}

PixelBuffer SceneMemo::Keep(std::vector<SceneCommand> commands, PixelBuffer pixels, std::uint64_t frameId,
                            Scene** kept) {
  *kept = nullptr;
  PixelBuffer spare;
  std::unique_ptr<Scene> scene;
  if (scenes_.size() >= kScenes) {
    const auto oldest = std::min_element(scenes_.begin(), scenes_.end(),
                                         [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
    scene = std::move(*oldest);
    scenes_.erase(oldest);
    if (scene->pixels.Width() == pixels.Width() && scene->pixels.Height() == pixels.Height())
      spare = std::move(scene->pixels);
  } else {
    scene.reset(new (std::nothrow) Scene);
    if (!scene) return pixels;
  }
  if (!spare.Valid()) spare = PixelBuffer::Allocate(pixels.Width(), pixels.Height());
  if (!spare.Valid()) return pixels;
  try {
    scenes_.reserve(kScenes);
  } catch (const std::bad_alloc&) {
    return pixels;
  }
  scene->commands = std::move(commands);
  scene->pixels = std::move(pixels);
  scene->frameId = frameId;
  scene->lastUse = ++clock_;
  *kept = scene.get();
  scenes_.push_back(std::move(scene));
  return spare;
}

}  // namespace d3d9
