// The presenting paths of the SDL2 display, each copying frames one to one (no scaling, no
// filtering, no blending) into the window:
// - a renderer: one streaming A8R8G8B8 texture per slot, drawn through an SDL_Renderer;
// - X11 pixmaps: one pixmap per slot on the X server (x11_pixmap_presenter.h);
// - the window surface: one slot, the window's own pixels, sent to the screen whole.
// A presenter holds frames in its slots and shows one of them; which frame a slot holds is the
// display's to know (frame_cache.h). Which presenter a window gets is decided by
// presenter_choice.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/d3d9/display/display.h"
#include "platform/d3d9/display/sdl2/presenter_choice.h"

struct SDL_Window;

namespace d3d9 {

class Sdl2Presenter {
 public:
  // The presenter the machine calls for (presenter_choice.h), with up to `slots` slots (at least
  // one), null where none can be made. A renderer may recreate the window's native side (OpenGL
  // needs an OpenGL window); the SDL_Window* stays the same.
  // modeRate: the refreshes per second the frames are for, which a display counter is judged against.
  static std::unique_ptr<Sdl2Presenter> Create(SDL_Window* window, UINT width, UINT height,
                                               std::size_t slots, UINT modeRate = 0);
  // One given way, for measurements and tests.
  static std::unique_ptr<Sdl2Presenter> Create(SDL_Window* window, UINT width, UINT height,
                                               const PresenterChoice& choice, std::size_t slots,
                                               UINT modeRate = 0);

  virtual ~Sdl2Presenter() = default;
  Sdl2Presenter(const Sdl2Presenter&) = delete;
  Sdl2Presenter& operator=(const Sdl2Presenter&) = delete;

  // How many frames the presenter holds at once.
  virtual std::size_t Slots() const = 0;
  // Takes the frame into the slot. The frame must have the presenter's size and a pitch of at
  // least one row.
  virtual bool Fill(std::size_t slot, const FrameView& frame) = 0;
  // False where the window system has taken back what the slot held since it was filled (a
  // window surface made anew), so that it must be filled again.
  virtual bool StillHolds(std::size_t slot) const {
    (void)slot;
    return true;
  }
  // Queues the slot's frame for the window.
  virtual bool Queue(std::size_t slot) = 0;
  // Puts the queued frame on screen.
  virtual void Show() = 0;
  // Puts the frame shown last on screen again at once, neither paced nor counted, for a window
  // the window system exposed or resized; nothing before the first Show, or where the presenter
  // cannot (the next Show then repaints).
  virtual void ShowAgain() {}
  // The session ends with a switch of mode, and the presenter stays to answer ShowAgain until the
  // next session shows a frame of its own: what the window system may take back on the way (a
  // window surface made anew on a resize) is kept from here on, and only for that while.
  virtual void KeepForShowingAgain() {}
  // The next session's presenter has shown its first frame in the same window: this one goes
  // without taking away what the window shows.
  virtual void Superseded() {}

  // The driver accepted a swap interval of one; whether it really waits is for the caller to measure.
  virtual bool SwapIntervalSet() const { return false; }
  // Stops the driver from waiting on its own at Show.
  virtual void StopDriverWait() {}

  // Takes in what the display reported since the last frame, which may change how the next one
  // is paced; called before PacedByCounter for each frame.
  virtual void TakeReports() {}
  // True while Show returns only once the display has shown the frame at its refresh, by the
  // display's own counter: the caller then neither paces nor times the frames itself.
  virtual bool PacedByCounter() const { return false; }
  // The display counter's refresh the latest Show's frame was shown on; none where that Show was
  // not paced by the counter.
  virtual std::optional<std::uint64_t> ShownOnRefresh() const { return std::nullopt; }
  // Whether that counter has been found to keep the mode's rate; until then its refreshes may
  // not be the display's.
  virtual bool CounterJudged() const { return false; }

  // For a window destroyed behind the presenter's back: SDL has already destroyed what belonged
  // to it, so that is forgotten rather than destroyed twice.
  virtual void Abandon() = 0;

  // How and why, for a person to read.
  const std::string& Description() const { return description_; }

 protected:
  Sdl2Presenter() = default;
  // Whether a frame has the presenter's size and a usable pitch.
  static bool Fits(const FrameView& frame, UINT width, UINT height);
  // A description that changed during the session (a counter judged); QM_DEBUG_PRESENTER prints it.
  void SetDescription(std::string description);
  // Rows of rowBytes each, every one stepped by its own pitch.
  static void CopyRows(std::uint8_t* to, std::ptrdiff_t toPitch, const std::uint8_t* from,
                       std::ptrdiff_t fromPitch, std::size_t rowBytes, UINT rows);

 private:
  std::string description_;
};

}  // namespace d3d9
