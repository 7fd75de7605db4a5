// The scene memo: what the device draws between two presents is recorded as commands and run
// only when its pixels are needed, and a scene whose commands (every state, texture content,
// vertex and clear argument they read) equal those of a scene kept from before is not drawn
// again: its kept pixels are presented. A program that shows the same few frames over and over
// draws each once.
//
// Only scenes that begin by clearing the whole target (and the whole depth buffer, where there
// is one) are kept, since nothing drawn before them can show through.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "platform/d3d9/com_object.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/d3d9/pixel_buffer.h"
#include "platform/d3d9/rasterizer.h"

namespace d3d9 {

// Whether devices keep scenes (the default); tests and benchmarks turn it off to draw every frame.
void AllowSceneMemo(bool allow);
bool SceneMemoAllowed();

// A number never handed out before in this process.
std::uint64_t NextUniqueId();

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

bool SameCommands(const std::vector<SceneCommand>& a, const std::vector<SceneCommand>& b);

class SceneMemo {
 public:
  static constexpr std::size_t kScenes = 3;  // the two pictures of an alternation, and one more

  struct Scene {
    std::vector<SceneCommand> commands;
    PixelBuffer pixels;  // resolved
    std::uint64_t frameId = 0;
    std::uint64_t lastUse = 0;
  };

  // The kept scene of exactly these commands, or null.
  Scene* Find(const std::vector<SceneCommand>& commands);

  // Keeps the pixels a self-contained scene left, giving back a buffer of the same size for the
  // back buffer to draw into next: the pixels of the scene least used of late when all places
  // are taken, or a new buffer. Keeps nothing (and gives back `pixels`) where memory is short.
  PixelBuffer Keep(std::vector<SceneCommand> commands, PixelBuffer pixels, std::uint64_t frameId, Scene** kept);

  void Forget() { scenes_.clear(); }

 private:
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::uint64_t clock_ = 0;
};

}  // namespace d3d9
