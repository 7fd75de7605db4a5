// The scenes a device has shown, kept with their pixels: a scene whose commands equal those of
// a kept one is not drawn again, its kept pixels are shown under the same frame id. A program
// that shows the same few frames over and over draws each once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/raster/pixel_buffer.h"
#include "platform/d3d9/scene_commands.h"

namespace d3d9 {

// Whether devices keep scenes (the default); tests and benchmarks turn it off to draw every frame.
void AllowSceneMemo(bool allow);
bool SceneMemoAllowed();

// A number never handed out before in this process.
std::uint64_t NextUniqueId();

class SceneMemo {
 public:
  // Each kept scene holds a whole back buffer.
  static constexpr std::size_t kScenes = 3;

  struct Scene {
    std::vector<SceneCommand> commands;
    PixelBuffer pixels;  // resolved
    std::uint64_t frameId = 0;
    std::uint64_t lastUse = 0;
  };

  // The kept scene of exactly these commands, or null.
  Scene* Find(const std::vector<SceneCommand>& commands);

  // Keeps the pixels a scene left, giving back a buffer of the same size for the back buffer to
  // draw into next: the pixels of the scene least used of late when all places are taken, or a
  // spare, or a new buffer. Keeps nothing (and gives back `pixels`) where memory is short.
  PixelBuffer Keep(std::vector<SceneCommand> commands, PixelBuffer pixels, std::uint64_t frameId, Scene** kept);

  // Buffers for scenes of this size, with their pages in, so that the first scenes kept do not
  // wait for new memory: the memory of scenes forgotten where it has the size, new otherwise.
  // What they held is never shown: a buffer handed out is drawn over or stands for a kept scene.
  void Reserve(UINT width, UINT height);

  // No scene is kept any more; their memory stays as spares.
  void Forget();

 private:
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<PixelBuffer> spares_;
  std::uint64_t clock_ = 0;
};

}  // namespace d3d9
