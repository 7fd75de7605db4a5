// Frames through an SDL_Renderer, one texture per slot (sdl2_presenter.h).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d9/display/sdl2/sdl2_presenter.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace d3d9 {

class RendererPresenter final : public Sdl2Presenter {
 public:
  // Takes over the renderer, or shares it where it is HeldRenderer(window); null (a renderer of
  // its own destroyed) where no texture can be made.
  static std::unique_ptr<RendererPresenter> Create(SDL_Window* window, SDL_Renderer* renderer,
                                                   UINT width, UINT height, std::size_t slots);
  ~RendererPresenter() override;
  // The window's renderer while a presenter holds it (one kept through a switch of mode), null
  // otherwise. SDL makes no second renderer for a window: the next session's presenter shares it.
  static SDL_Renderer* HeldRenderer(SDL_Window* window);

  std::size_t Slots() const override { return textures_.size(); }
  bool Fill(std::size_t slot, const FrameView& frame) override;
  bool Queue(std::size_t slot) override;
  void Show() override;
  void ShowAgain() override;
  bool SwapIntervalSet() const override { return swapIntervalSet_; }
  void StopDriverWait() override;
  void Abandon() override;

 private:
  struct Held;
  RendererPresenter(SDL_Window* window, std::shared_ptr<Held> held, UINT width, UINT height,
                    std::size_t slots);
  SDL_Texture* MakeTexture() const;
  bool FillTexture(SDL_Texture* texture, const FrameView& frame);

  SDL_Window* window_;
  std::shared_ptr<Held> held_;  // the renderer, destroyed with the last presenter that holds it
  SDL_Renderer* renderer_;
  std::vector<SDL_Texture*> textures_;  // made as they are first filled
  std::optional<std::size_t> queued_;
  std::optional<std::size_t> shownLast_;
  UINT width_;
  UINT height_;
  bool swapIntervalSet_ = false;
  bool usesGl_ = false;
};

// The OpenGL renderer's GL_RENDERER string (its context must be current); empty where unknown.
std::string GlRendererName(SDL_Renderer* renderer);

}  // namespace d3d9
