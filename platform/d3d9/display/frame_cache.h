// Which of a few kept copies of presented frames (textures, for instance) already holds a frame,
// so that the same frame coming again is shown from its copy instead of being taken again.
// Frames are known by their id where they have one, and by their pixels otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/display/display.h"

namespace d3d9 {

class FrameCache {
 public:
  explicit FrameCache(std::size_t slots);

  struct Place {
    std::size_t slot = 0;
    bool holdsFrame = false;  // false: the slot is the frame's now, and must be filled with it
  };
  // The slot of this frame; where none holds it, the one used longest ago becomes its.
  Place Find(const FrameView& frame);
  // The slot could not be filled: it holds no frame.
  void Forget(std::size_t slot);
  void Clear();

 private:
  struct Slot {
    bool used = false;
    std::uint64_t frameId = 0;
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint8_t> pixels;  // rows without padding, kept only for frames without an id
    std::uint64_t lastUse = 0;
  };

  static bool Holds(const Slot& slot, const FrameView& frame);
  static void Keep(Slot& slot, const FrameView& frame);

  std::vector<Slot> slots_;
  std::uint64_t uses_ = 0;
};

}  // namespace d3d9
