// Which of a display's few kept copies of presented frames (textures, pixmaps, a window surface)
// holds a frame, known by its id: a frame presented again with its id is shown from its copy
// instead of being taken again. A frame without an id is never known again, and its slot holds
// nothing afterwards.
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
  std::size_t Slots() const { return slots_.size(); }

 private:
  struct Slot {
    std::uint64_t frameId = 0;  // 0: no frame
    UINT width = 0;
    UINT height = 0;
    std::uint64_t lastUse = 0;
  };

  std::vector<Slot> slots_;
  std::uint64_t uses_ = 0;
};

}  // namespace d3d9
