#include "platform/wayland/shm_surface.h"

#include "platform/wayland/buffer_uses.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <climits>
#include <cstring>
#include <vector>

namespace wayland {

struct ShmSurface::State {
  struct Object {
    State* state = nullptr;
    BufferUses::Handle handle;
    wl_buffer* buffer = nullptr;
  };
  struct Buffer {
    wl_shm_pool* pool = nullptr;  // kept for the further objects a buffer committed again needs
    std::vector<std::unique_ptr<Object>> objects;
    void* pixels = MAP_FAILED;
    std::size_t size = 0;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
  };

  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_display* displayOnQueue = nullptr;  // wrappers: what is made through them reports on queue
  wl_surface* surfaceOnQueue = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  GlobalBinder bind;
  std::vector<std::unique_ptr<Buffer>> buffers;
  BufferUses uses;

  ~State() {
    for (auto& b : buffers) {
      for (auto& o : b->objects) wl_buffer_destroy(o->buffer);
      if (b->pool != nullptr) wl_shm_pool_destroy(b->pool);
      if (b->pixels != MAP_FAILED) munmap(b->pixels, b->size);
    }
    if (shm != nullptr) wl_shm_destroy(shm);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (surfaceOnQueue != nullptr) wl_proxy_wrapper_destroy(surfaceOnQueue);
    if (displayOnQueue != nullptr) wl_proxy_wrapper_destroy(displayOnQueue);
    if (queue != nullptr) {
      wl_display_roundtrip_queue(display, queue);  // what is still on the way is dispatched, then dropped
      wl_event_queue_destroy(queue);
    }
  }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* self = static_cast<State*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && self->shm == nullptr) {
      self->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (self->bind) {
      self->bind(registry, name, interface);
    }
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistry{&Global, &GlobalRemove};

  static void Released(void* data, wl_buffer*) {
    auto* object = static_cast<Object*>(data);
    object->state->uses.Released(object->handle);
  }
  static constexpr wl_buffer_listener kBuffer{&Released};

  // One more wl_buffer on the buffer's memory; false where it cannot be made.
  bool AddObject(Buffer& b, BufferUses::Handle handle) {
    auto o = std::make_unique<Object>();
    o->state = this;
    o->handle = handle;
    o->buffer = wl_shm_pool_create_buffer(b.pool, 0, b.width, b.height, static_cast<std::int32_t>(b.stride),
                                          WL_SHM_FORMAT_XRGB8888);
    if (o->buffer == nullptr) return false;
    wl_buffer_add_listener(o->buffer, &kBuffer, o.get());
    b.objects.push_back(std::move(o));
    return true;
  }
};

std::unique_ptr<ShmSurface> ShmSurface::Open(wl_display* display, wl_surface* surface, const GlobalBinder& bind) {
  if (display == nullptr || surface == nullptr) return nullptr;
  auto state = std::make_unique<State>();
  State& s = *state;
  s.display = display;
  s.bind = bind;
  s.queue = wl_display_create_queue(display);
  if (s.queue == nullptr) return nullptr;
  s.displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  s.surfaceOnQueue = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
  if (s.displayOnQueue == nullptr || s.surfaceOnQueue == nullptr) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s.displayOnQueue), s.queue);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s.surfaceOnQueue), s.queue);
  s.registry = wl_display_get_registry(s.displayOnQueue);
  wl_registry_add_listener(s.registry, &State::kRegistry, &s);
  if (wl_display_roundtrip_queue(display, s.queue) < 0 || s.shm == nullptr) return nullptr;
  return std::unique_ptr<ShmSurface>(new ShmSurface(std::move(state)));
}

ShmSurface::ShmSurface(std::unique_ptr<State> state) : state_(std::move(state)) {}
ShmSurface::~ShmSurface() = default;

int ShmSurface::AddBuffer(int width, int height) {
  if (width <= 0 || height <= 0 || width > INT_MAX / 4 / height) return -1;
  auto b = std::make_unique<State::Buffer>();
  b->stride = static_cast<std::ptrdiff_t>(width) * 4;
  b->size = static_cast<std::size_t>(b->stride) * static_cast<std::size_t>(height);
  const int fd = memfd_create("quillmesh-pixels", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(b->size)) != 0) {
    close(fd);
    return -1;
  }
  b->pixels = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (b->pixels == MAP_FAILED) {
    close(fd);
    return -1;
  }
  b->width = width;
  b->height = height;
  b->pool = wl_shm_create_pool(state_->shm, fd, static_cast<std::int32_t>(b->size));
  close(fd);
  const std::size_t index = state_->buffers.size();
  if (b->pool == nullptr || !state_->AddObject(*b, {index, 0})) {
    if (b->pool != nullptr) wl_shm_pool_destroy(b->pool);
    munmap(b->pixels, b->size);
    return -1;
  }
  state_->buffers.push_back(std::move(b));
  state_->uses.Add();
  return static_cast<int>(index);
}

std::size_t ShmSurface::Buffers() const { return state_->buffers.size(); }
std::uint8_t* ShmSurface::Pixels(std::size_t buffer) const {
  return static_cast<std::uint8_t*>(state_->buffers[buffer]->pixels);
}
std::ptrdiff_t ShmSurface::Stride(std::size_t buffer) const { return state_->buffers[buffer]->stride; }
bool ShmSurface::Busy(std::size_t buffer) const { return state_->uses.Busy(buffer); }

bool ShmSurface::Attach(std::size_t buffer) {
  State& s = *state_;
  State::Buffer& b = *s.buffers[buffer];
  // Releases that have come already spare a further object.
  DispatchReady();
  const BufferUses::Handle handle = s.uses.Attach(buffer);
  if (handle.object == b.objects.size() && !s.AddObject(b, handle)) {
    s.uses.Detach();
    return false;
  }
  wl_surface_attach(s.surfaceOnQueue, b.objects[handle.object]->buffer, 0, 0);
  wl_surface_damage(s.surfaceOnQueue, 0, 0, INT32_MAX, INT32_MAX);
  return true;
}

void ShmSurface::Detach() {
  wl_surface_attach(state_->surfaceOnQueue, nullptr, 0, 0);
  state_->uses.Detach();
}

void ShmSurface::Commit() {
  wl_surface_commit(state_->surfaceOnQueue);
  state_->uses.Commit();
  wl_display_flush(state_->display);
}

bool ShmSurface::DispatchUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  wl_display* display = state_->display;
  wl_event_queue* queue = state_->queue;
  while (!done()) {
    if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
    if (done()) return true;
    while (wl_display_prepare_read_queue(display, queue) != 0) {
      if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
    }
    wl_display_flush(display);
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      wl_display_cancel_read(display);
      return false;
    }
    pollfd wait{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left)) > 0) {
      if (wl_display_read_events(display) < 0) return false;
    } else {
      wl_display_cancel_read(display);
    }
  }
  return true;
}

bool ShmSurface::DispatchReady() {
  wl_display* display = state_->display;
  wl_event_queue* queue = state_->queue;
  while (wl_display_prepare_read_queue(display, queue) != 0) {
    if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
  }
  pollfd ready{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&ready, 1, 0) > 0) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  return wl_display_dispatch_queue_pending(display, queue) >= 0;
}

bool ShmSurface::Sync(std::chrono::steady_clock::time_point deadline) {
  bool synced = false;
  wl_callback* sync = wl_display_sync(state_->displayOnQueue);
  static constexpr wl_callback_listener kSynced{[](void* data, wl_callback* callback, std::uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
  }};
  wl_callback_add_listener(sync, &kSynced, &synced);
  if (!DispatchUntil([&] { return synced; }, deadline)) {
    // Destroyed, so that a late answer finds no flag that is gone by then.
    if (!synced) wl_callback_destroy(sync);
    return false;
  }
  return true;
}

bool ShmSurface::WaitForRelease(std::chrono::steady_clock::time_point deadline) {
  // Only after the round trip are the compositor's answers to the commits so far in.
  if (!Sync(deadline)) return false;
  return DispatchUntil(
      [&] {
        for (std::size_t b = 0; b < state_->uses.Buffers(); ++b) {
          if (state_->uses.Busy(b)) return false;
        }
        return true;
      },
      deadline);
}

wl_display* ShmSurface::Display() const { return state_->display; }
wl_surface* ShmSurface::Surface() const { return state_->surfaceOnQueue; }

}  // namespace wayland
