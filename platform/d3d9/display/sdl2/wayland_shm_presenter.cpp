#include "platform/d3d9/display/sdl2/wayland_shm_presenter.h"

#include "platform/wayland/shm_surface.h"

#include <SDL.h>
#include <SDL_syswm.h>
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
  std::unique_ptr<wayland::ShmSurface> surface;
  wp_presentation* presentation = nullptr;
  bool surfaceGone = false;

  // The latest frame's presentation feedback.
  bool reported = false;
  std::optional<CounterSample> presented;
  // The refresh count made up from the presentation times where the output keeps none.
  std::uint64_t derivedCount = 0;
  std::uint64_t derivedAt = 0;

  ~Compositor() {
    if (presentation != nullptr) wp_presentation_destroy(presentation);
    // Its queue is dispatched once more before it goes, and a late feedback still finds this whole.
    surface.reset();
  }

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
};

std::unique_ptr<WaylandShmPresenter> WaylandShmPresenter::Create(SDL_Window* window, UINT width, UINT height,
                                                                 std::size_t slots, UINT modeRate) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  if (width > INT_MAX / 4 / height) return nullptr;
  auto compositor = std::make_unique<Compositor>();
  Compositor& c = *compositor;
  c.surface = wayland::ShmSurface::Open(
      info.info.wl.display, info.info.wl.surface, [&c](wl_registry* registry, std::uint32_t name, const char* interface) {
        if (std::strcmp(interface, wp_presentation_interface.name) == 0 && c.presentation == nullptr) {
          c.presentation = static_cast<wp_presentation*>(wl_registry_bind(registry, name, &wp_presentation_interface, 1));
        }
      });
  if (!c.surface) return nullptr;
  for (std::size_t i = 0; i < std::max<std::size_t>(slots, 1); ++i) {
    if (c.surface->AddBuffer(static_cast<int>(width), static_cast<int>(height)) < 0) return nullptr;
  }
  return std::unique_ptr<WaylandShmPresenter>(
      new WaylandShmPresenter(std::move(compositor), width, height, modeRate));
}

WaylandShmPresenter::WaylandShmPresenter(std::unique_ptr<Compositor> compositor, UINT width, UINT height,
                                         UINT modeRate)
    : compositor_(std::move(compositor)), width_(width), height_(height), judge_(modeRate) {
  for (std::size_t b = 0; b < compositor_->surface->Buffers(); ++b) buffers_.push_back(b);
}

std::optional<std::size_t> WaylandShmPresenter::FreeBuffer(std::size_t slot) const {
  const wayland::ShmSurface& surface = *compositor_->surface;
  std::vector<std::size_t> candidates{buffers_[slot]};
  for (std::size_t b = 0; b < surface.Buffers(); ++b) {
    if (std::find(buffers_.begin(), buffers_.end(), b) == buffers_.end()) candidates.push_back(b);
  }
  // The buffer shown last is what ShowAgain attaches again: written only where no other is free.
  std::optional<std::size_t> last;
  for (const std::size_t b : candidates) {
    if (surface.Busy(b)) continue;
    if (b != shownLast_) return b;
    last = b;
  }
  return last;
}

std::size_t WaylandShmPresenter::Slots() const { return buffers_.size(); }

bool WaylandShmPresenter::Queue(std::size_t slot) {
  if (compositor_->surfaceGone || slot >= Slots()) return false;
  shown_ = buffers_[slot];
  return true;
}

WaylandShmPresenter::~WaylandShmPresenter() {
  Compositor& c = *compositor_;
  if (c.surfaceGone) return;
  if (!superseded_ && shownLast_) {
    // The surface stays SDL's: it shows nothing of ours once the buffers are gone. Superseded,
    // the next presenter's buffer is on it instead: taking ours off would unmap the window.
    c.surface->Detach();
    c.surface->Commit();
  }
  // The compositor may read a buffer until it releases it.
  c.surface->WaitForRelease(Clock::now() + kPatience);
}

void WaylandShmPresenter::Abandon() { compositor_->surfaceGone = true; }

bool WaylandShmPresenter::PacedByCounter() const {
  return byCounter_ && compositor_->presentation != nullptr && !compositor_->surfaceGone;
}

bool WaylandShmPresenter::Fill(std::size_t slot, const FrameView& frame) {
  if (compositor_->surfaceGone || slot >= Slots() || !Fits(frame, width_, height_)) return false;
  wayland::ShmSurface& surface = *compositor_->surface;
  // Written only once the compositor has let go of it, so no refresh shows it half old, half new:
  // the slot's buffer, or one no slot holds; where the compositor keeps every one of them, a
  // buffer more, up to twice the slots.
  std::optional<std::size_t> buffer;
  surface.DispatchUntil([&] { return (buffer = FreeBuffer(slot)).has_value(); }, Clock::now() + kPatience);
  if (!buffer && surface.Buffers() < 2 * Slots()) {
    const int added = surface.AddBuffer(static_cast<int>(width_), static_cast<int>(height_));
    if (added >= 0) buffer = static_cast<std::size_t>(added);
  }
  if (!buffer) return false;
  buffers_[slot] = *buffer;
  const std::size_t rowBytes = std::size_t{width_} * 4;
  CopyRows(surface.Pixels(*buffer), surface.Stride(*buffer), frame.pixels, frame.pitch, rowBytes, height_);
  return true;
}

void WaylandShmPresenter::Show() {
  Compositor& c = *compositor_;
  shownOn_.reset();
  if (c.surfaceGone || !c.surface->Attach(shown_)) return;
  shownLast_ = shown_;
  const bool byCounter = PacedByCounter();
  if (byCounter) {
    wl_callback_add_listener(wl_surface_frame(c.surface->Surface()), &Compositor::kFrame, &c);
    wp_presentation_feedback_add_listener(wp_presentation_feedback(c.presentation, c.surface->Surface()),
                                          &Compositor::kFeedback, &c);
    c.reported = false;
    c.presented.reset();
  }
  c.surface->Commit();
  if (!byCounter) {
    if (byCounter_ && c.presentation == nullptr) {
      GiveUpCounter("the compositor offers no presentation feedback: the timer paces the frames");
    }
    return;
  }
  if (!c.surface->DispatchUntil([&] { return c.reported; }, Clock::now() + kPatience)) {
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

void WaylandShmPresenter::ShowAgain() {
  Compositor& c = *compositor_;
  if (c.surfaceGone || superseded_ || !shownLast_) return;
  // The buffer is only read by the compositor, never written while it holds any commit of it
  // (Fill): attached again as it stands, with no frame callback or feedback to wait for. It comes
  // into the corner of a surface of the new size, the compositor's background around it.
  if (c.surface->Attach(*shownLast_)) c.surface->Commit();
}

void WaylandShmPresenter::GiveUpCounter(const std::string& why) {
  byCounter_ = false;
  shownOn_.reset();
  SetDescription(Describe({PresenterKind::kWaylandShm, "", why}));
}

}  // namespace d3d9
