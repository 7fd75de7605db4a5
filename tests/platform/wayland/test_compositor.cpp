#include "tests/platform/wayland/test_compositor.h"

#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <wayland-server.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace qmtest {
namespace {

// One commit of a buffer that the compositor holds.
struct Use {
  TestCompositor::State* state = nullptr;
  wl_resource* buffer = nullptr;
  const std::uint32_t* pixels = nullptr;
  Use** shownBy = nullptr;  // the surface's current use, where this is it
  wl_listener gone{};
};

}  // namespace

struct TestCompositor::State {
  Releases releases = Releases::kPerCommit;
  wl_display* server = nullptr;
  wl_display* client = nullptr;
  std::thread loop;
  std::atomic<bool> stop{false};
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<Use>> held;

  void Release(Use* use) {
    wl_buffer_send_release(use->buffer);
    Forget(use);
  }
  void Forget(Use* use) {
    wl_list_remove(&use->gone.link);
    if (use->shownBy != nullptr) *use->shownBy = nullptr;
    const std::lock_guard lock(mutex);
    std::erase_if(held, [&](const std::unique_ptr<Use>& u) { return u.get() == use; });
  }
  Use* Hold(wl_resource* buffer) {
    auto use = std::make_unique<Use>();
    use->state = this;
    use->buffer = buffer;
    wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    use->pixels = shm == nullptr ? nullptr : static_cast<const std::uint32_t*>(wl_shm_buffer_get_data(shm));
    use->gone.notify = [](wl_listener* listener, void*) {
      Use* u = wl_container_of(listener, u, gone);
      u->state->Forget(u);
    };
    wl_resource_add_destroy_listener(buffer, &use->gone);
    Use* kept = use.get();
    const std::lock_guard lock(mutex);
    held.push_back(std::move(use));
    return kept;
  }
};

namespace {

struct Surface {
  TestCompositor::State* state = nullptr;
  wl_resource* pending = nullptr;
  bool attached = false;
  Use* current = nullptr;  // the use the surface shows, where the compositor holds it
  wl_listener pendingGone{};
};

void Commit(Surface& s) {
  if (!s.attached) return;
  s.attached = false;
  TestCompositor::State& state = *s.state;
  wl_resource* buffer = s.pending;
  if (s.pending != nullptr) {
    wl_list_remove(&s.pendingGone.link);
    s.pending = nullptr;
  }
  if (state.releases == Releases::kPerBuffer && s.current != nullptr && buffer == s.current->buffer) return;
  if (s.current != nullptr) state.Release(s.current);
  s.current = nullptr;
  if (buffer == nullptr) return;
  if (state.releases == Releases::kAtCommit) {
    wl_buffer_send_release(buffer);
    return;
  }
  s.current = state.Hold(buffer);
  s.current->shownBy = &s.current;
}

void Attach(wl_client*, wl_resource* resource, wl_resource* buffer, std::int32_t, std::int32_t) {
  auto& s = *static_cast<Surface*>(wl_resource_get_user_data(resource));
  if (s.pending != nullptr) wl_list_remove(&s.pendingGone.link);
  s.pending = buffer;
  s.attached = true;
  if (buffer != nullptr) {
    s.pendingGone.notify = [](wl_listener* listener, void*) {
      Surface* self = wl_container_of(listener, self, pendingGone);
      wl_list_remove(&self->pendingGone.link);
      self->pending = nullptr;
    };
    wl_resource_add_destroy_listener(buffer, &s.pendingGone);
  }
}

void Frame(wl_client* client, wl_resource* resource, std::uint32_t id) {
  // Done at once: nothing here is shown on a refresh.
  wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
  if (callback == nullptr) {
    wl_resource_post_no_memory(resource);
    return;
  }
  wl_callback_send_done(callback, 0);
  wl_resource_destroy(callback);
}

void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
void Damage(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void Region(wl_client*, wl_resource*, wl_resource*) {}
void Number(wl_client*, wl_resource*, std::int32_t) {}
void Offset(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}
void CommitRequest(wl_client*, wl_resource* resource) { Commit(*static_cast<Surface*>(wl_resource_get_user_data(resource))); }

const struct wl_surface_interface kSurface = {
    &Destroy, &Attach, &Damage, &Frame, &Region, &Region, &CommitRequest, &Number, &Number, &Damage, &Offset};

void RegionAdd(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
const struct wl_region_interface kRegion = {&Destroy, &RegionAdd, &RegionAdd};

void SurfaceGone(wl_resource* resource) {
  auto* s = static_cast<Surface*>(wl_resource_get_user_data(resource));
  if (s->pending != nullptr) wl_list_remove(&s->pendingGone.link);
  if (s->current != nullptr) s->current->shownBy = nullptr;
  // What it showed stays held until the buffer goes: a compositor may still be fading it out.
  delete s;
}

void CreateSurface(wl_client* client, wl_resource* resource, std::uint32_t id) {
  wl_resource* surface = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(resource), id);
  if (surface == nullptr) {
    wl_resource_post_no_memory(resource);
    return;
  }
  auto* s = new Surface;
  s->state = static_cast<TestCompositor::State*>(wl_resource_get_user_data(resource));
  wl_resource_set_implementation(surface, &kSurface, s, &SurfaceGone);
}

void CreateRegion(wl_client* client, wl_resource* resource, std::uint32_t id) {
  wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
  if (region == nullptr) {
    wl_resource_post_no_memory(resource);
    return;
  }
  wl_resource_set_implementation(region, &kRegion, nullptr, nullptr);
}

const struct wl_compositor_interface kCompositor = {&CreateSurface, &CreateRegion};

void BindCompositor(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
  wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
  if (resource == nullptr) {
    wl_client_post_no_memory(client);
    return;
  }
  wl_resource_set_implementation(resource, &kCompositor, data, nullptr);
}

}  // namespace

TestCompositor::TestCompositor(Releases releases) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.releases = releases;
  s.server = wl_display_create();
  if (s.server == nullptr) return;
  wl_display_init_shm(s.server);
  wl_global_create(s.server, &wl_compositor_interface, 4, state_.get(), &BindCompositor);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  if (wl_client_create(s.server, fds[0]) == nullptr) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  s.client = wl_display_connect_to_fd(fds[1]);
  s.loop = std::thread([&s] {
    wl_event_loop* loop = wl_display_get_event_loop(s.server);
    while (!s.stop) {
      wl_event_loop_dispatch(loop, 10);
      wl_display_flush_clients(s.server);
    }
  });
}

TestCompositor::~TestCompositor() {
  State& s = *state_;
  if (s.client != nullptr) wl_display_disconnect(s.client);
  s.stop = true;
  if (s.loop.joinable()) s.loop.join();
  if (s.server != nullptr) {
    wl_display_destroy_clients(s.server);
    wl_display_destroy(s.server);
  }
}

wl_display* TestCompositor::Client() const { return state_->client; }

std::vector<std::uint32_t> TestCompositor::Held() const {
  const std::lock_guard lock(state_->mutex);
  std::vector<std::uint32_t> firstPixels;
  for (const auto& use : state_->held) firstPixels.push_back(use->pixels == nullptr ? 0 : *use->pixels);
  return firstPixels;
}

}  // namespace qmtest
