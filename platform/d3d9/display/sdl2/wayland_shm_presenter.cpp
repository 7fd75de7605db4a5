#include "platform/d3d9/display/sdl2/wayland_shm_presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

// The generated header names a request after the object it makes (wp_presentation_feedback), which
// C allows and C++ warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "presentation-time-client-protocol.h"
#pragma GCC diagnostic pop

namespace d3d9 {
namespace {

using Clock = std::chrono::steady_clock;

// A report comes within a refresh; this much longer means the compositor is not showing frames.
constexpr std::chrono::milliseconds kPatience{250};

}  // namespace

struct WaylandShmPresenter::Compositor {
  struct Buffer {
    wl_buffer* buffer = nullptr;
    void* pixels = MAP_FAILED;
    std::size_t size = 0;
    bool busy = false;  // attached and not yet released by the compositor
  };

  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_display* displayOnQueue = nullptr;  // wrappers: what is made through them reports on queue
  wl_surface* surfaceOnQueue = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  wp_presentation* presentation = nullptr;
  std::vector<Buffer> buffers;
  bool surfaceGone = false;

  // The latest frame's presentation feedback.
  bool reported = false;
  std::optional<CounterSample> presented;
  // The refresh count made up from the presentation times where the output keeps none.
  std::uint64_t derivedCount = 0;
  std::uint64_t derivedAt = 0;

  ~Compositor() {
    for (Buffer& b : buffers) {
      if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
      if (b.pixels != MAP_FAILED) munmap(b.pixels, b.size);
    }
    if (presentation != nullptr) wp_presentation_destroy(presentation);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (surfaceOnQueue != nullptr) wl_proxy_wrapper_destroy(surfaceOnQueue);
    if (displayOnQueue != nullptr) wl_proxy_wrapper_destroy(displayOnQueue);
    if (queue != nullptr) {
      wl_display_roundtrip_queue(display, queue);  // what is still on the way is dispatched, then dropped
      wl_event_queue_destroy(queue);
    }
  }

  // Dispatches the queue until done() holds; false where the deadline passed or the connection failed.
  template <typename Done>
  bool DispatchUntil(Done done, Clock::time_point deadline) {
    while (!done()) {
      if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
      if (done()) return true;
      while (wl_display_prepare_read_queue(display, queue) != 0) {
        if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
      }
      wl_display_flush(display);
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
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

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* self = static_cast<Compositor*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && self->shm == nullptr) {
      self->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wp_presentation_interface.name) == 0 && self->presentation == nullptr) {
      self->presentation = static_cast<wp_presentation*>(wl_registry_bind(registry, name, &wp_presentation_interface, 1));
    }
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistry{&Global, &GlobalRemove};

  static void Released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
  static constexpr wl_buffer_listener kBuffer{&Released};

  static void SyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}
  static void Presented(void* data, struct wp_presentation_feedback* feedback, std::uint32_t secondsHigh,
                        std::uint32_t secondsLow, std::uint32_t nanoseconds, std::uint32_t refresh,
                        std::uint32_t countHigh, std::uint32_t countLow, std::uint32_t) {
    auto* self = static_cast<Compositor*>(data);
    const std::uint64_t seconds = std::uint64_t{secondsHigh} << 32 | secondsLow;
    const std::uint64_t at = seconds * 1'000'000'000 + nanoseconds;
    std::uint64_t count = std::uint64_t{countHigh} << 32 | countLow;
    // An output without a counter of its own reports 0 (weston's x11 backend); where it reports a
    // steady refresh period, its refreshes are counted by the presentation times on that period,
    // each from the one before.
    if (count == 0 && refresh != 0) {
      count = self->derivedCount == 0 ? 1
                                      : self->derivedCount + (at - std::min(at, self->derivedAt) + refresh / 2) / refresh;
      self->derivedCount = count;
      self->derivedAt = at;
    }
    self->presented = CounterSample{count, at / 1000};
    self->reported = true;
    wp_presentation_feedback_destroy(feedback);
  }
  static void Discarded(void* data, struct wp_presentation_feedback* feedback) {
    auto* self = static_cast<Compositor*>(data);
    self->presented.reset();
    self->reported = true;
    wp_presentation_feedback_destroy(feedback);
  }
  static constexpr wp_presentation_feedback_listener kFeedback{&SyncOutput, &Presented, &Discarded};

  static void FrameDone(void*, wl_callback* callback, std::uint32_t) { wl_callback_destroy(callback); }
  static constexpr wl_callback_listener kFrame{&FrameDone};

  // One buffer in memory shared with the compositor, in the frames' own byte order.
  bool AddBuffer(UINT width, UINT height) {
    Buffer& b = buffers.emplace_back();
    const std::size_t stride = std::size_t{width} * 4;
    b.size = stride * height;
    const int fd = memfd_create("quillmesh-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(b.size)) != 0) {
      close(fd);
      return false;
    }
    b.pixels = mmap(nullptr, b.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (b.pixels == MAP_FAILED) {
      close(fd);
      return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(b.size));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                                         static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return b.buffer != nullptr;
  }
};

std::unique_ptr<WaylandShmPresenter> WaylandShmPresenter::Create(SDL_Window* window, UINT width, UINT height,
                                                                 std::size_t slots, UINT modeRate) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  if (width > INT_MAX / 4 / height) return nullptr;
  auto compositor = std::make_unique<Compositor>();
  Compositor& c = *compositor;
  c.display = info.info.wl.display;
  c.queue = wl_display_create_queue(c.display);
  if (c.queue == nullptr) return nullptr;
  c.displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(c.display));
  c.surfaceOnQueue = static_cast<wl_surface*>(wl_proxy_create_wrapper(info.info.wl.surface));
  if (c.displayOnQueue == nullptr || c.surfaceOnQueue == nullptr) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(c.displayOnQueue), c.queue);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(c.surfaceOnQueue), c.queue);
  c.registry = wl_display_get_registry(c.displayOnQueue);
  wl_registry_add_listener(c.registry, &Compositor::kRegistry, &c);
  if (wl_display_roundtrip_queue(c.display, c.queue) < 0 || c.shm == nullptr) return nullptr;
  for (std::size_t i = 0; i < std::max<std::size_t>(slots, 1); ++i) {
    if (!c.AddBuffer(width, height)) return nullptr;
  }
  for (Compositor::Buffer& b : c.buffers) wl_buffer_add_listener(b.buffer, &Compositor::kBuffer, &b);
  return std::unique_ptr<WaylandShmPresenter>(
      new WaylandShmPresenter(std::move(compositor), width, height, modeRate));
}

WaylandShmPresenter::WaylandShmPresenter(std::unique_ptr<Compositor> compositor, UINT width, UINT height,
                                         UINT modeRate)
    : compositor_(std::move(compositor)), width_(width), height_(height), judge_(modeRate) {}

std::size_t WaylandShmPresenter::Slots() const { return compositor_->buffers.size(); }

bool WaylandShmPresenter::Queue(std::size_t slot) {
  if (compositor_->surfaceGone || slot >= compositor_->buffers.size()) return false;
  shown_ = slot;
  return true;
}

WaylandShmPresenter::~WaylandShmPresenter() {
  if (!compositor_->surfaceGone) {
    // The surface stays SDL's: it shows nothing of ours once the buffers are gone.
    wl_surface_attach(compositor_->surfaceOnQueue, nullptr, 0, 0);
    wl_surface_commit(compositor_->surfaceOnQueue);
  }
}

void WaylandShmPresenter::Abandon() { compositor_->surfaceGone = true; }

bool WaylandShmPresenter::PacedByCounter() const {
  return byCounter_ && compositor_->presentation != nullptr && !compositor_->surfaceGone;
}

bool WaylandShmPresenter::Fill(std::size_t slot, const FrameView& frame) {
  if (compositor_->surfaceGone || slot >= compositor_->buffers.size() || !Fits(frame, width_, height_)) return false;
  Compositor::Buffer& b = compositor_->buffers[slot];
  // Written only once the compositor has let go of it, so no refresh shows it half old, half new.
  compositor_->DispatchUntil([&] { return !b.busy; }, Clock::now() + kPatience);
  const std::size_t rowBytes = std::size_t{width_} * 4;
  CopyRows(static_cast<std::uint8_t*>(b.pixels), static_cast<std::ptrdiff_t>(rowBytes), frame.pixels, frame.pitch,
           rowBytes, height_);
  return true;
}

void WaylandShmPresenter::Show() {
  Compositor& c = *compositor_;
  shownOn_.reset();
  if (c.surfaceGone) return;
  Compositor::Buffer& b = c.buffers[shown_];
  wl_surface_attach(c.surfaceOnQueue, b.buffer, 0, 0);
  b.busy = true;
  wl_surface_damage(c.surfaceOnQueue, 0, 0, INT32_MAX, INT32_MAX);
  const bool byCounter = PacedByCounter();
  if (byCounter) {
    wl_callback_add_listener(wl_surface_frame(c.surfaceOnQueue), &Compositor::kFrame, &c);
    wp_presentation_feedback_add_listener(wp_presentation_feedback(c.presentation, c.surfaceOnQueue),
                                          &Compositor::kFeedback, &c);
    c.reported = false;
    c.presented.reset();
  }
  wl_surface_commit(c.surfaceOnQueue);
  wl_display_flush(c.display);
  if (!byCounter) {
    if (byCounter_ && c.presentation == nullptr) {
      GiveUpCounter("the compositor offers no presentation feedback: the timer paces the frames");
    }
    return;
  }
  if (!c.DispatchUntil([&] { return c.reported; }, Clock::now() + kPatience)) {
    GiveUpCounter("no presentation feedback within 250 ms: the timer paces the frames");
    return;
  }
  // A discarded frame (hidden, or replaced before a refresh) has no refresh to count by.
  if (!c.presented) return;
  shownOn_ = c.presented->msc;
  const std::optional<CounterVerdict> verdict = judge_.Add(*c.presented);
  if (!verdict) return;
  if (verdict->kept) {
    SetDescription(Describe({PresenterKind::kWaylandShm, "", verdict->reason}));
  } else {
    GiveUpCounter(verdict->reason);
  }
}

void WaylandShmPresenter::GiveUpCounter(const std::string& why) {
  byCounter_ = false;
  shownOn_.reset();
  SetDescription(Describe({PresenterKind::kWaylandShm, "", why}));
}

}  // namespace d3d9
