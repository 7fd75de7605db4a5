#include "platform/d3d9/scene_recorder.h"

#include <new>
#include <utility>

namespace d3d9 {

namespace {

// Larger frames are drawn every time rather than kept, which would take memory of their size.
constexpr std::uint64_t kMemoMaxPixels = 4096 * 2304;

// A program that draws and never presents would otherwise pile up its commands.
constexpr std::size_t kMaxPending = 256;

}  // namespace

void SceneRecorder::Restart(Surface* backBuffer, bool hasDepth) {
  backBuffer_ = backBuffer;
  hasDepth_ = hasDepth;
  pending_.clear();
  owed_ = nullptr;
  memo_.Forget();
  const PixelView view = backBuffer->View();
  if (SceneMemoAllowed() && std::uint64_t{view.width} * view.height <= kMemoMaxPixels)
    memo_.Reserve(view.width, view.height);
}

void SceneRecorder::Record(SceneCommand command) {
  if (pending_.size() >= kMaxPending) RunPending();
  pending_.push_back(std::move(command));
}

bool SceneRecorder::SelfContained(const std::vector<SceneCommand>& commands) const {
  if (commands.empty()) return false;
  const auto* first = std::get_if<ClearCommand>(&commands.front());
  if (first == nullptr || !first->Whole(D3DCLEAR_TARGET)) return false;
  return !hasDepth_ || first->Whole(D3DCLEAR_ZBUFFER);
}

bool SceneRecorder::Keepable(const std::vector<SceneCommand>& commands) const {
  const PixelView view = backBuffer_->View();
  return SceneMemoAllowed() && SelfContained(commands) && std::uint64_t{view.width} * view.height <= kMemoMaxPixels;
}

void SceneRecorder::RunCommands(const std::vector<SceneCommand>& commands) {
  // The back buffer stands for a kept scene until something needs its pixels; a scene that
  // clears everything first does not.
  if (owed_ != nullptr && !SelfContained(commands)) {
    const SceneMemo::Scene* owed = owed_;
    owed_ = nullptr;
    RunCommands(owed->commands);
  }
  owed_ = nullptr;
  try {
    for (const SceneCommand& command : commands) std::visit([&](const auto& c) { target_.Run(c); }, command);
  } catch (const std::bad_alloc&) {
    // Drawing that finds no memory leaves the pixels it has not reached.
  }
}

void SceneRecorder::RunPending() {
  if (pending_.empty()) return;
  std::vector<SceneCommand> commands = std::move(pending_);
  pending_.clear();
  RunCommands(commands);
}

void SceneRecorder::Settle() {
  RunPending();
  if (owed_ != nullptr) RunCommands({});
}

SceneRecorder::Shown SceneRecorder::ShowKept(const SceneMemo::Scene& scene) {
  owed_ = &scene;
  return {scene.pixels.View(), scene.frameId};
}

SceneRecorder::Shown SceneRecorder::Finish() {
  if (!SceneMemoAllowed()) {
    if (owed_ != nullptr) RunCommands({});
    memo_.Forget();
  }
  if (pending_.empty() && owed_ != nullptr) return ShowKept(*owed_);
  if (const SceneMemo::Scene* kept = memo_.Find(pending_)) {
    pending_.clear();
    return ShowKept(*kept);
  }
  std::vector<SceneCommand> commands = std::move(pending_);
  pending_.clear();
  const bool keep = Keepable(commands);
  RunCommands(commands);
  if (!keep) return {backBuffer_->Resolved(), 0};
  SceneMemo::Scene* kept = nullptr;
  backBuffer_->ExchangePixels(memo_.Keep(std::move(commands), backBuffer_->TakePixels(), NextUniqueId(), &kept));
  if (kept == nullptr) return {backBuffer_->View(), 0};
  return ShowKept(*kept);
}

}  // namespace d3d9
