#include "platform/d3d9/display/sdl2/sdl2_presenter.h"

#include <SDL.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace d3d9 {
namespace {

int FindRenderDriver(std::string_view name) {
  const int count = SDL_GetNumRenderDrivers();
  for (int i = 0; i < count; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) return i;
  }
  return -1;
}

SDL_Renderer* MakeRenderer(SDL_Window* window) {
  // Without PRESENTVSYNC: SDL would otherwise fall back to a vsync of its own timing where the
  // driver has none, and that one keeps neither the mode's rate nor the frame's length.
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosen == nullptr || *chosen == '\0') {
    // OpenGL: a swap interval the driver can honour, and an upload as quick as the window
    // surface's (bench/d3d9_present). Not OpenGL ES 2, whose picture under Mesa on X stays
    // placed for the window's size before the switch to full-screen.
    const int index = FindRenderDriver("opengl");
    if (index >= 0) {
      if (SDL_Renderer* renderer = SDL_CreateRenderer(window, index, SDL_RENDERER_ACCELERATED)) {
        return renderer;
      }
    }
  }
  return SDL_CreateRenderer(window, -1, 0);
}

}  // namespace

std::unique_ptr<Sdl2Presenter> Sdl2Presenter::Create(SDL_Window* window, UINT width,
                                                     UINT height) {
  if (window == nullptr || width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX) {
    return nullptr;
  }
  SDL_Renderer* renderer = MakeRenderer(window);
  if (renderer == nullptr) return nullptr;
  SDL_RenderSetVSync(renderer, 0);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                        static_cast<int>(width), static_cast<int>(height));
  if (texture == nullptr) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  // The frame's alpha byte is whatever the device left there; it must not reach the picture.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  std::unique_ptr<Sdl2Presenter> presenter(
      new Sdl2Presenter(window, renderer, texture, width, height));

  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    presenter->usesGl_ = std::string_view(info.name).starts_with("opengl");
  }
  // The renderer leaves its context current on this thread; asking the context directly is the
  // only way to learn whether the driver took the swap interval.
  if (presenter->usesGl_ && SDL_GL_GetCurrentWindow() == window &&
      SDL_GL_GetCurrentContext() != nullptr) {
    presenter->swapIntervalSet_ = SDL_GL_SetSwapInterval(1) == 0;
  }
  return presenter;
}

Sdl2Presenter::Sdl2Presenter(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
                             UINT width, UINT height)
    : window_(window), renderer_(renderer), texture_(texture), width_(width), height_(height) {}

Sdl2Presenter::~Sdl2Presenter() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

void Sdl2Presenter::Abandon() {
  texture_ = nullptr;
  renderer_ = nullptr;
}

bool Sdl2Presenter::Upload(const FrameView& frame) {
  const std::size_t row = std::size_t{width_} * 4;
  if (frame.pixels == nullptr || frame.width != width_ || frame.height != height_ ||
      frame.pitch < static_cast<std::ptrdiff_t>(row) || frame.pitch > INT_MAX) {
    return false;
  }
  if (frame.pitch % 4 == 0) {
    // SDL steps by the pitch itself; the OpenGL renderer hands it to the driver as a row length
    // in pixels, which is why it must be a whole number of them.
    if (SDL_UpdateTexture(texture_, nullptr, frame.pixels, static_cast<int>(frame.pitch)) != 0) {
      return false;
    }
  } else {
    void* target = nullptr;
    int targetPitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &target, &targetPitch) != 0) return false;
    auto* out = static_cast<std::uint8_t*>(target);
    const std::uint8_t* in = frame.pixels;
    for (UINT y = 0; y < height_; ++y) {
      std::memcpy(out, in, row);
      out += targetPitch;
      in += frame.pitch;
    }
    SDL_UnlockTexture(texture_);
  }

  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const SDL_Rect place{0, 0, static_cast<int>(width_), static_cast<int>(height_)};
  if (outputWidth != place.w || outputHeight != place.h) {
    // The window has not reached the mode's size yet (or went past it): keep the frame one to
    // one in the corner and the rest black rather than stretch it.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  return SDL_RenderCopy(renderer_, texture_, nullptr, &place) == 0;
}

void Sdl2Presenter::Show() { SDL_RenderPresent(renderer_); }

void Sdl2Presenter::StopDriverWait() {
  if (swapIntervalSet_ && SDL_GL_GetCurrentWindow() == window_) SDL_GL_SetSwapInterval(0);
  swapIntervalSet_ = false;
}

const char* Sdl2Presenter::RendererName() const {
  SDL_RendererInfo info;  // its name is SDL's own static string
  return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

}  // namespace d3d9
