// Frames on a Wayland surface without OpenGL (sdl2_presenter.h): one shared-memory buffer
// (wl_shm) per slot, attached to the window's surface and committed with a
// frame callback and a presentation feedback (wp_presentation). Show returns once the compositor
// reports the frame presented, with the refresh it was presented on (its counter, MSC), which
// drives the frame accounting as the X server's Present does on X11. The first kCounterSamples
// refreshes judge that counter against the mode's rate; where it fails, or the compositor has no
// presentation feedback, Show waits for nothing and the caller's timer paces the frames. The
// presenter's requests and events go through a queue of its own, so SDL's are left as they are.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d9/display/sdl2/presenter_choice.h"
#include "platform/d3d9/display/sdl2/sdl2_presenter.h"

namespace d3d9 {

class WaylandShmPresenter final : public Sdl2Presenter {
 public:
  // Null where the window is not a Wayland one or the compositor offers no shared memory.
  static std::unique_ptr<WaylandShmPresenter> Create(SDL_Window* window, UINT width, UINT height,
                                                     std::size_t slots, UINT modeRate);
  ~WaylandShmPresenter() override;

  std::size_t Slots() const override;
  bool Fill(std::size_t slot, const FrameView& frame) override;
  bool Queue(std::size_t slot) override;
  void Show() override;
  void ShowAgain() override;
  void Superseded() override { superseded_ = true; }
  void Abandon() override;
  bool PacedByCounter() const override;
  std::optional<std::uint64_t> ShownOnRefresh() const override { return shownOn_; }
  bool CounterJudged() const override { return judge_.Judged(); }

  struct Compositor;

 private:
  WaylandShmPresenter(std::unique_ptr<Compositor> compositor, UINT width, UINT height, UINT modeRate);
  void GiveUpCounter(const std::string& why);
  // A buffer the compositor has let go of that the slot may take; none where every one is held.
  std::optional<std::size_t> FreeBuffer(std::size_t slot) const;

  std::unique_ptr<Compositor> compositor_;
  UINT width_;
  UINT height_;
  std::vector<std::size_t> buffers_;  // per slot, the buffer holding its frame
  std::size_t shown_ = 0;  // the buffer Show attaches
  std::optional<std::size_t> shownLast_;  // the buffer of the latest Show
  bool superseded_ = false;  // another presenter's buffer is on the surface now
  bool byCounter_ = true;
  CounterJudge judge_;
  std::optional<std::uint64_t> shownOn_;
};

}  // namespace d3d9
