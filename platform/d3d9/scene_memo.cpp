#include "platform/d3d9/scene_memo.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace d3d9 {

namespace {

std::atomic<bool> memoAllowed{true};
std::atomic<std::uint64_t> lastId{0};

}  // namespace

void AllowSceneMemo(bool allow) { memoAllowed = allow; }
bool SceneMemoAllowed() { return memoAllowed.load(std::memory_order_relaxed); }

std::uint64_t NextUniqueId() { return ++lastId; }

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
  if (!spare.Valid()) {
    const auto sized = std::find_if(spares_.begin(), spares_.end(), [&](const PixelBuffer& b) {
      return b.Width() == pixels.Width() && b.Height() == pixels.Height();
    });
    if (sized != spares_.end()) {
      spare = std::move(*sized);
      spares_.erase(sized);
    } else {
      spare = PixelBuffer::Allocate(pixels.Width(), pixels.Height());
    }
  }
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

void SceneMemo::Forget() {
  try {
    for (auto& scene : scenes_)
      if (spares_.size() < kScenes) spares_.push_back(std::move(scene->pixels));
  } catch (const std::bad_alloc&) {
    // Without room to list them the buffers go with their scenes.
  }
  scenes_.clear();
}

void SceneMemo::Reserve(UINT width, UINT height) {
  std::erase_if(spares_, [&](const PixelBuffer& b) { return b.Width() != width || b.Height() != height; });
  try {
    while (spares_.size() < kScenes) {
      PixelBuffer buffer = PixelBuffer::Allocate(width, height, PixelBuffer::Pages::kNow);
      if (!buffer.Valid()) return;
      spares_.push_back(std::move(buffer));
    }
  } catch (const std::bad_alloc&) {
    // The memo makes them as it needs them instead.
  }
}

}  // namespace d3d9
