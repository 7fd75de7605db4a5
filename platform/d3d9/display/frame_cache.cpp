#include "platform/d3d9/display/frame_cache.h"

#include <cstring>
#include <new>

namespace d3d9 {

FrameCache::FrameCache(std::size_t slots) : slots_(slots == 0 ? 1 : slots) {}

bool FrameCache::Holds(const Slot& slot, const FrameView& frame) {
  if (!slot.used || slot.width != frame.width || slot.height != frame.height) return false;
  if (frame.frameId != 0 || slot.frameId != 0) return slot.frameId == frame.frameId;
  const std::size_t row = std::size_t{frame.width} * 4;
  for (UINT y = 0; y < frame.height; ++y) {
    if (std::memcmp(slot.pixels.data() + row * y, frame.pixels + frame.pitch * y, row) != 0) {
      return false;
    }
  }
  return true;
}

void FrameCache::Keep(Slot& slot, const FrameView& frame) {
  slot.used = true;
  slot.frameId = frame.frameId;
  slot.width = frame.width;
  slot.height = frame.height;
  if (frame.frameId != 0) {
    slot.pixels = {};
    return;
  }
  const std::size_t row = std::size_t{frame.width} * 4;
  try {
    slot.pixels.resize(row * frame.height);
  } catch (const std::bad_alloc&) {
    slot = Slot{};  // not kept: the frame is simply taken again next time
    return;
  }
  for (UINT y = 0; y < frame.height; ++y) {
    std::memcpy(slot.pixels.data() + row * y, frame.pixels + frame.pitch * y, row);
  }
}

FrameCache::Place FrameCache::Find(const FrameView& frame) {
  ++uses_;
  std::size_t oldest = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (Holds(slots_[i], frame)) {
      slots_[i].lastUse = uses_;
      return {i, true};
    }
    if (slots_[i].lastUse < slots_[oldest].lastUse) oldest = i;
  }
  Keep(slots_[oldest], frame);
  slots_[oldest].lastUse = uses_;
  return {oldest, false};
}

void FrameCache::Forget(std::size_t slot) {
  if (slot < slots_.size()) slots_[slot] = Slot{};
}

void FrameCache::Clear() {
  for (Slot& slot : slots_) slot = Slot{};
}

}  // namespace d3d9
