// Frames through an SDL_Renderer, one texture per kept frame (sdl2_presenter.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/display/frame_cache.h"
#include "platform/d3d9/display/sdl2/sdl2_presenter.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace d3d9 {

class RendererPresenter final : public Sdl2Presenter {
 public:
  // Takes over the renderer; null (the renderer destroyed) where no texture can be made.
  static std::unique_ptr<RendererPresenter> Create(SDL_Window* window, SDL_Renderer* renderer,
                                                   UINT width, UINT height, bool keepFrames);
  ~RendererPresenter() override;

  bool Upload(const FrameView& frame) override;
  void Show() override;
  bool SwapIntervalSet() const override { return swapIntervalSet_; }
  void StopDriverWait() override;
  void Abandon() override;

 private:
  RendererPresenter(SDL_Window* window, SDL_Renderer* renderer, UINT width, UINT height,
                    bool keepFrames);
  SDL_Texture* MakeTexture() const;
  bool Fill(SDL_Texture* texture, const FrameView& frame);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  std::vector<SDL_Texture*> textures_;
  FrameCache cache_;
  bool keepFrames_;
  UINT width_;
  UINT height_;
  bool swapIntervalSet_ = false;
  bool usesGl_ = false;
};

// The OpenGL renderer's GL_RENDERER string (its context must be current); empty where unknown.
std::string GlRendererName(SDL_Renderer* renderer);

}  // namespace d3d9
