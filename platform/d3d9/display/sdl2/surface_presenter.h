// Frames copied into the window surface (sdl2_presenter.h), with no renderer and nothing of
// OpenGL: the surface is the window system's own image of the window (MIT-SHM under X11).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/display/sdl2/sdl2_presenter.h"

struct SDL_Surface;

namespace d3d9 {

class SurfacePresenter final : public Sdl2Presenter {
 public:
  // Null where the window has no surface to give.
  static std::unique_ptr<SurfacePresenter> Create(SDL_Window* window, UINT width, UINT height);

  // One slot: the surface itself.
  std::size_t Slots() const override { return 1; }
  bool Fill(std::size_t slot, const FrameView& frame) override;
  bool StillHolds(std::size_t slot) const override;
  bool Queue(std::size_t slot) override { return slot == 0 && window_ != nullptr; }
  void Show() override;
  void ShowAgain() override;
  void KeepForShowingAgain() override;
  void Abandon() override { window_ = nullptr; }

 private:
  SurfacePresenter(SDL_Window* window, UINT width, UINT height);
  bool FillSurface(SDL_Surface* surface, const FrameView& frame);

  SDL_Window* window_;
  UINT width_;
  UINT height_;
  // The surface filled last, whole. A surface SDL made anew (after a resize) may sit where the
  // old one was: its pixels and size are compared too.
  const SDL_Surface* filled_ = nullptr;
  const void* filledPixels_ = nullptr;
  bool shown_ = false;  // the surface filled last has been on screen
  // The frame shown last, while a switch is under way: SDL frees the surface's pixels when it
  // makes the surface anew for the window's new size.
  std::vector<std::uint8_t> kept_;
};

}  // namespace d3d9
