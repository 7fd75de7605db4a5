#include "platform/wayland/buffer_uses.h"

#include <algorithm>

namespace wayland {

std::size_t BufferUses::Add() {
  buffers_.emplace_back();
  return buffers_.size() - 1;
}

BufferUses::Handle BufferUses::Attach(std::size_t buffer) {
  std::vector<bool>& held = buffers_[buffer];
  const auto free = std::find(held.begin(), held.end(), false);
  const auto object = static_cast<std::size_t>(free - held.begin());
  if (free == held.end()) held.push_back(false);
  pending_ = Handle{buffer, object};
  return *pending_;
}

void BufferUses::Detach() { pending_.reset(); }

void BufferUses::Commit() {
  if (pending_) buffers_[pending_->buffer][pending_->object] = true;
  pending_.reset();
}

void BufferUses::Released(Handle handle) {
  if (handle.buffer < buffers_.size() && handle.object < buffers_[handle.buffer].size()) {
    buffers_[handle.buffer][handle.object] = false;
  }
}

bool BufferUses::Busy(std::size_t buffer) const {
  const std::vector<bool>& held = buffers_[buffer];
  return std::find(held.begin(), held.end(), true) != held.end();
}

}  // namespace wayland
