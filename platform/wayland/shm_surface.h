// Pixels shown on a Wayland surface that someone else made (SDL's window), without OpenGL: the
// compositor's shared memory (wl_shm) reached through an event queue of its own, so that the
// owner's events are left as they are, and buffers in that memory attached to the surface.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_surface;

namespace wayland {

class ShmSurface {
 public:
  // What the compositor offers beyond shared memory is left to bind: called for each global.
  using GlobalBinder = std::function<void(wl_registry*, std::uint32_t name, const char* interface)>;

  // Null where the compositor offers no shared memory or the connection fails.
  static std::unique_ptr<ShmSurface> Open(wl_display* display, wl_surface* surface, const GlobalBinder& bind = {});
  ~ShmSurface();
  ShmSurface(const ShmSurface&) = delete;
  ShmSurface& operator=(const ShmSurface&) = delete;

  // One more buffer of width x height 32-bit pixels (XRGB8888, rows of width * 4 bytes); its
  // index, or -1 where it cannot be made.
  int AddBuffer(int width, int height);
  std::size_t Buffers() const;
  std::uint8_t* Pixels(std::size_t buffer) const;
  std::ptrdiff_t Stride(std::size_t buffer) const;
  // Committed and not yet released by the compositor: writing it now could show half a picture.
  // A buffer committed again while the compositor holds it is committed through another wl_buffer
  // on the same memory (buffer_uses.h), so that it is free only once every commit is answered.
  bool Busy(std::size_t buffer) const;

  // Attaches the buffer to the whole surface, damaged whole; committed by Commit. False where the
  // further wl_buffer it needs cannot be made (nothing is attached then).
  bool Attach(std::size_t buffer);
  // Takes what the surface shows away (nothing attached); committed by Commit.
  void Detach();
  void Commit();

  // Waits until the compositor has let go of every buffer (wl_buffer.release): a round trip first,
  // so that what it answered to the requests so far has come, then any release still due; false
  // where the deadline passed or the connection failed.
  bool WaitForRelease(std::chrono::steady_clock::time_point deadline);
  // A round trip: what the compositor answered to the requests so far has been dispatched; false
  // where the deadline passed or the connection failed.
  bool Sync(std::chrono::steady_clock::time_point deadline);

  // Dispatches this queue until done() holds; false where the deadline passed or the connection failed.
  bool DispatchUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

  wl_display* Display() const;
  // The surface as this queue's: what is made through it reports here.
  wl_surface* Surface() const;

  struct State;

 private:
  explicit ShmSurface(std::unique_ptr<State> state);
  // Dispatches the events already come, waiting for none.
  bool DispatchReady();
  std::unique_ptr<State> state_;
};

}  // namespace wayland
