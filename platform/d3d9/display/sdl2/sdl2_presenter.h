// The presenting path of the SDL2 display: a streaming A8R8G8B8 texture the
// size of the mode, copied one to one (no scaling, no filtering, no blending)
// into the window through an SDL_Renderer.
#pragma once

#include <memory>

#include "platform/d3d9/display/display.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace d3d9 {

class Sdl2Presenter {
 public:
  // Null where no renderer or texture can be made for the window. May recreate the window's
  // native side (an OpenGL renderer needs an OpenGL window); the SDL_Window* stays the same.
  static std::unique_ptr<Sdl2Presenter> Create(SDL_Window* window, UINT width, UINT height);
  ~Sdl2Presenter();
  Sdl2Presenter(const Sdl2Presenter&) = delete;
  Sdl2Presenter& operator=(const Sdl2Presenter&) = delete;

  // Copies the frame into the texture and queues it for the window. The frame must have the
  // presenter's size and a pitch of at least one row.
  bool Upload(const FrameView& frame);
  // Puts the queued frame on screen (the buffer swap).
  void Show();

  // The driver accepted a swap interval of one; whether it really waits is for the caller to measure.
  bool SwapIntervalSet() const { return swapIntervalSet_; }
  // Stops the driver from waiting on its own at Show.
  void StopDriverWait();

  const char* RendererName() const;

  // For a window destroyed behind the presenter's back: SDL has already destroyed the renderer
  // and texture with it, so they are forgotten rather than destroyed twice.
  void Abandon();

 private:
  Sdl2Presenter(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture, UINT width,
                UINT height);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  UINT width_;
  UINT height_;
  bool swapIntervalSet_ = false;
  bool usesGl_ = false;
};

}  // namespace d3d9
