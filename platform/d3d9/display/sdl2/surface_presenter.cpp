#include "platform/d3d9/display/sdl2/surface_presenter.h"

#include <SDL.h>

#include <algorithm>

namespace d3d9 {
namespace {

// X8R8G8B8 in memory, as the frames come: copied row by row, not converted.
bool StoresFramesAsTheyCome(const SDL_PixelFormat& format) {
  return format.BytesPerPixel == 4 && format.Rmask == 0x00FF0000u && format.Gmask == 0x0000FF00u &&
         format.Bmask == 0x000000FFu;
}

}  // namespace

std::unique_ptr<SurfacePresenter> SurfacePresenter::Create(SDL_Window* window, UINT width,
                                                           UINT height) {
  // Otherwise SDL may stand an OpenGL renderer behind the surface, loading what this presenter
  // exists to avoid. A user's own setting of the variable still wins.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(window) == nullptr) return nullptr;
  return std::unique_ptr<SurfacePresenter>(new SurfacePresenter(window, width, height));
}

SurfacePresenter::SurfacePresenter(SDL_Window* window, UINT width, UINT height)
    : window_(window), width_(width), height_(height) {}

bool SurfacePresenter::FillSurface(SDL_Surface* surface, const FrameView& frame) {
  const bool whole = surface->w == static_cast<int>(width_) && surface->h == static_cast<int>(height_);
  if (!whole) {
    // The window has not reached the mode's size yet (or went past it): keep the frame one to
    // one in the corner and the rest black rather than stretch it.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  const int w = std::min(surface->w, static_cast<int>(width_));
  const int h = std::min(surface->h, static_cast<int>(height_));
  if (w <= 0 || h <= 0) return true;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  bool done = true;
  const SDL_PixelFormat& format = *surface->format;
  if (StoresFramesAsTheyCome(format)) {
    CopyRows(static_cast<std::uint8_t*>(surface->pixels), surface->pitch, frame.pixels,
             frame.pitch, static_cast<std::size_t>(w) * 4, static_cast<UINT>(h));
  } else {
    done = SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, frame.pixels,
                             static_cast<int>(frame.pitch), format.format, surface->pixels,
                             surface->pitch) == 0;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return done;
}

bool SurfacePresenter::Fill(std::size_t slot, const FrameView& frame) {
  filled_ = nullptr;
  if (slot != 0 || window_ == nullptr || !Fits(frame, width_, height_)) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || !FillSurface(surface, frame)) return false;
  // A frame in the corner of a surface of another size is not the whole of it: filled again.
  if (surface->w != static_cast<int>(width_) || surface->h != static_cast<int>(height_)) return true;
  filled_ = surface;
  filledPixels_ = surface->pixels;
  return true;
}

bool SurfacePresenter::StillHolds(std::size_t slot) const {
  if (slot != 0 || window_ == nullptr || filled_ == nullptr) return false;
  const SDL_Surface* surface = SDL_GetWindowSurface(window_);
  return surface == filled_ && surface->pixels == filledPixels_ && surface->w == static_cast<int>(width_) &&
         surface->h == static_cast<int>(height_);
}

void SurfacePresenter::Show() {
  if (window_ == nullptr) return;
  SDL_UpdateWindowSurface(window_);
  shown_ = filled_ != nullptr;
}

void SurfacePresenter::KeepForShowingAgain() {
  if (!shown_ || !StillHolds(0)) return;
  const SDL_Surface* surface = filled_;
  const SDL_PixelFormat& format = *surface->format;
  const std::size_t rowBytes = std::size_t{width_} * 4;
  kept_.resize(rowBytes * height_);
  if (StoresFramesAsTheyCome(format)) {
    CopyRows(kept_.data(), static_cast<std::ptrdiff_t>(rowBytes), static_cast<const std::uint8_t*>(surface->pixels),
             surface->pitch, rowBytes, height_);
  } else if (SDL_ConvertPixels(static_cast<int>(width_), static_cast<int>(height_), format.format, surface->pixels,
                               surface->pitch, SDL_PIXELFORMAT_ARGB8888, kept_.data(),
                               static_cast<int>(rowBytes)) != 0) {
    kept_.clear();
  }
}

void SurfacePresenter::ShowAgain() {
  if (window_ == nullptr) return;
  if (kept_.empty()) {
    // Still in the window's own surface: only sent again.
    if (shown_ && StillHolds(0)) SDL_UpdateWindowSurface(window_);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  const FrameView frame{kept_.data(), width_, height_, static_cast<std::ptrdiff_t>(std::size_t{width_} * 4)};
  if (surface != nullptr && FillSurface(surface, frame)) SDL_UpdateWindowSurface(window_);
}

}  // namespace d3d9
