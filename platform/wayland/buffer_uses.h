// Which of a surface's buffers the compositor may still read. A buffer's memory is attached through
// one of several wl_buffer objects made on it, and each object is committed again only once the
// compositor has released it: a compositor may answer a buffer committed again before its release
// with one release per commit or with one release in all, and the two cannot be told apart on one
// object. With one commit outstanding per object, each release answers exactly that commit, and
// the memory is free once every object on it is released.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace wayland {

class BufferUses {
 public:
  struct Handle {
    std::size_t buffer = 0;
    std::size_t object = 0;  // which of the buffer's wl_buffer objects
    bool operator==(const Handle&) const = default;
  };

  // One more buffer, with no object yet; its index.
  std::size_t Add();
  std::size_t Buffers() const { return buffers_.size(); }
  std::size_t Objects(std::size_t buffer) const { return buffers_[buffer].size(); }

  // The object to attach the buffer through: one the compositor does not hold, or a new one
  // (object == Objects(buffer) before the call) that the caller makes on the buffer's memory.
  Handle Attach(std::size_t buffer);
  // Nothing attached is committed next.
  void Detach();
  // What was attached since the last commit is the compositor's to read until released; a commit
  // with nothing attached since keeps what the surface shows and is no new use.
  void Commit();
  // wl_buffer.release of the object.
  void Released(Handle handle);

  // Committed and not yet released through any of its objects: writing it could show half a picture.
  bool Busy(std::size_t buffer) const;

 private:
  std::vector<std::vector<bool>> buffers_;  // per buffer, per object: held by the compositor
  std::optional<Handle> pending_;
};

}  // namespace wayland
