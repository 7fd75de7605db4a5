// The device's recorder. What the device draws between two presents is recorded as commands
// (scene_commands.h) and run only when its pixels are needed: before the program reads or
// writes the back buffer, before the texels a recorded draw reads change, and at the present.
// At the present the recorder says whether the scene is one it has shown: a scene whose
// commands equal those of a kept one (scene_memo.h) is not drawn again, and is shown from its
// kept pixels under the frame id it had.
//
// Only scenes that begin by clearing the whole target (and the whole depth buffer, where there
// is one) are kept, since nothing drawn before them can show through.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_surface.h"
#include "platform/d3d9/raster/pixel_buffer.h"
#include "platform/d3d9/scene_commands.h"
#include "platform/d3d9/scene_memo.h"

namespace d3d9 {

// What recorded commands run on: the device's back buffer and depth buffer.
class SceneTarget {
 public:
  virtual void Run(const ClearCommand& clear) = 0;
  virtual void Run(const DrawCommand& draw) = 0;

 protected:
  ~SceneTarget() = default;
};

class SceneRecorder {
 public:
  explicit SceneRecorder(SceneTarget& target) : target_(target) {}

  // A new back buffer: nothing recorded, nothing kept.
  void Restart(Surface* backBuffer, bool hasDepth);

  void Record(SceneCommand command);

  // Runs what has been recorded, before the texels a recorded draw reads change.
  void RunPending();
  // Runs what has been recorded and the kept scene the back buffer stands for, so that the back
  // buffer holds its real pixels: before the program reads or writes it.
  void Settle();

  struct Shown {
    PixelView pixels;
    std::uint64_t frameId = 0;  // 0: a scene not kept, never shown again under an id
  };
  // Ends the scene recorded since the last present: what to present, and under which id.
  Shown Finish();

 private:
  // True for commands whose pixels do not depend on what the back and depth buffers held.
  bool SelfContained(const std::vector<SceneCommand>& commands) const;
  bool Keepable(const std::vector<SceneCommand>& commands) const;
  void RunCommands(const std::vector<SceneCommand>& commands);
  Shown ShowKept(const SceneMemo::Scene& scene);

  SceneTarget& target_;
  Surface* backBuffer_ = nullptr;
  bool hasDepth_ = false;
  std::vector<SceneCommand> pending_;  // recorded since the back buffer last held real pixels
  SceneMemo memo_;
  // The kept scene whose pixels the back buffer stands for while its own memory does not hold
  // them, or null.
  const SceneMemo::Scene* owed_ = nullptr;
};

}  // namespace d3d9
