// The presenting paths of the SDL2 display, each copying frames one to one (no scaling, no
// filtering, no blending) into the window:
// - a renderer: one streaming A8R8G8B8 texture per kept frame, drawn through an SDL_Renderer;
//   a frame that comes again is drawn from its texture without being uploaded;
// - the window surface: each frame copied into the window's own pixels and sent to the screen,
//   skipped where the surface already holds that frame.
// Which one a window gets is decided by presenter_choice.h.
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
  // Frames kept by a renderer: the two pictures a viewer alternates.
  static constexpr std::size_t kKeptFrames = 2;

  // The presenter the machine calls for (presenter_choice.h), null where none can be made. A
  // renderer may recreate the window's native side (OpenGL needs an OpenGL window); the
  // SDL_Window* stays the same.
  // modeRate: the refreshes per second the frames are for, which a display counter is judged against.
  static std::unique_ptr<Sdl2Presenter> Create(SDL_Window* window, UINT width, UINT height, UINT modeRate = 0);
  // One given way, for measurements and tests; keepFrames false takes every frame anew.
  static std::unique_ptr<Sdl2Presenter> Create(SDL_Window* window, UINT width, UINT height,
                                               const PresenterChoice& choice, bool keepFrames,
                                               UINT modeRate = 0);

  virtual ~Sdl2Presenter() = default;
  Sdl2Presenter(const Sdl2Presenter&) = delete;
  Sdl2Presenter& operator=(const Sdl2Presenter&) = delete;

  // Takes the frame and queues it for the window. The frame must have the presenter's size and
  // a pitch of at least one row.
  virtual bool Upload(const FrameView& frame) = 0;
  // Puts the queued frame on screen.
  virtual void Show() = 0;

  // The driver accepted a swap interval of one; whether it really waits is for the caller to measure.
  virtual bool SwapIntervalSet() const { return false; }
  // Stops the driver from waiting on its own at Show.
  virtual void StopDriverWait() {}

  // True while Show returns only once the display has shown the frame at its refresh, by the
  // display's own counter: the caller then neither paces nor times the frames itself.
  virtual bool PacedByCounter() const { return false; }
  // The display counter's refresh the latest Show's frame was shown on; none where that Show was
  // not paced by the counter.
  virtual std::optional<std::uint64_t> ShownOnRefresh() const { return std::nullopt; }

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
