#include "platform/d3d9/display/frame_cache.h"

namespace d3d9 {

FrameCache::FrameCache(std::size_t slots) : slots_(slots == 0 ? 1 : slots) {}

FrameCache::Place FrameCache::Find(const FrameView& frame) {
  ++uses_;
  std::size_t oldest = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (frame.frameId != 0 && slot.frameId == frame.frameId && slot.width == frame.width &&
        slot.height == frame.height) {
      slot.lastUse = uses_;
      return {i, true};
    }
    if (slot.lastUse < slots_[oldest].lastUse) oldest = i;
  }
  slots_[oldest] = {frame.frameId, frame.width, frame.height, uses_};
  return {oldest, false};
}

void FrameCache::Forget(std::size_t slot) {
  if (slot < slots_.size()) slots_[slot].frameId = 0;
}

void FrameCache::Clear() {
  for (Slot& slot : slots_) slot = Slot{};
}

}  // namespace d3d9
