#include "platform/d3d9/display/sdl2/renderer_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <string_view>

namespace d3d9 {

namespace {

// The window data that finds the presenters' shared renderer from the window.
constexpr const char* kHeldRenderer = "d3d9.display.renderer";

}  // namespace

struct RendererPresenter::Held : std::enable_shared_from_this<Held> {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool abandoned = false;  // destroyed by SDL with its window

  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (abandoned) return;
    SDL_SetWindowData(window, kHeldRenderer, nullptr);
    SDL_DestroyRenderer(renderer);
  }
};

SDL_Renderer* RendererPresenter::HeldRenderer(SDL_Window* window) {
  const auto* held = static_cast<const Held*>(SDL_GetWindowData(window, kHeldRenderer));
  return held != nullptr ? held->renderer : nullptr;
}

std::unique_ptr<RendererPresenter> RendererPresenter::Create(SDL_Window* window,
                                                             SDL_Renderer* renderer, UINT width,
                                                             UINT height, std::size_t slots) {
  std::shared_ptr<Held> held;
  if (auto* holder = static_cast<Held*>(SDL_GetWindowData(window, kHeldRenderer)); holder != nullptr && holder->renderer == renderer) {
    held = holder->shared_from_this();
  } else {
    held = std::make_shared<Held>();
    held->window = window;
    held->renderer = renderer;
    SDL_SetWindowData(window, kHeldRenderer, held.get());
  }
  SDL_RenderSetVSync(renderer, 0);
  std::unique_ptr<RendererPresenter> presenter(
      new RendererPresenter(window, std::move(held), width, height, slots));
  // One texture up front, so that a renderer that cannot make any is refused here.
  presenter->textures_[0] = presenter->MakeTexture();
  if (presenter->textures_[0] == nullptr) return nullptr;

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

RendererPresenter::RendererPresenter(SDL_Window* window, std::shared_ptr<Held> held, UINT width,
                                     UINT height, std::size_t slots)
    : window_(window), held_(std::move(held)), renderer_(held_->renderer),
      textures_(std::max<std::size_t>(slots, 1), nullptr), width_(width), height_(height) {}

RendererPresenter::~RendererPresenter() {
  if (held_->abandoned) return;
  for (SDL_Texture* texture : textures_) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
  }
}

void RendererPresenter::Abandon() {
  for (SDL_Texture*& texture : textures_) texture = nullptr;
  held_->abandoned = true;
  renderer_ = nullptr;
}

SDL_Texture* RendererPresenter::MakeTexture() const {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                        static_cast<int>(width_), static_cast<int>(height_));
  if (texture == nullptr) return nullptr;
  // The frame's alpha byte is whatever the device left there; it must not reach the picture.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return texture;
}

bool RendererPresenter::FillTexture(SDL_Texture* texture, const FrameView& frame) {
  if (frame.pitch % 4 == 0) {
    // SDL steps by the pitch itself; the OpenGL renderer hands it to the driver as a row length
    // in pixels, which is why it must be a whole number of them.
    return SDL_UpdateTexture(texture, nullptr, frame.pixels, static_cast<int>(frame.pitch)) == 0;
  }
  void* target = nullptr;
  int targetPitch = 0;
  if (SDL_LockTexture(texture, nullptr, &target, &targetPitch) != 0) return false;
  CopyRows(static_cast<std::uint8_t*>(target), targetPitch, frame.pixels, frame.pitch,
           std::size_t{width_} * 4, height_);
  SDL_UnlockTexture(texture);
  return true;
}

bool RendererPresenter::Fill(std::size_t slot, const FrameView& frame) {
  if (slot >= textures_.size() || !Fits(frame, width_, height_)) return false;
  SDL_Texture*& texture = textures_[slot];
  if (texture == nullptr) texture = MakeTexture();
  return texture != nullptr && FillTexture(texture, frame);
}

bool RendererPresenter::Queue(std::size_t slot) {
  if (renderer_ == nullptr || slot >= textures_.size() || textures_[slot] == nullptr) return false;
  queued_ = slot;
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const SDL_Rect place1to1{0, 0, static_cast<int>(width_), static_cast<int>(height_)};
  if (outputWidth != place1to1.w || outputHeight != place1to1.h) {
    // The window has not reached the mode's size yet (or went past it): keep the frame one to
    // one in the corner and the rest black rather than stretch it.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  return SDL_RenderCopy(renderer_, textures_[slot], nullptr, &place1to1) == 0;
}

void RendererPresenter::Show() {
  if (renderer_ == nullptr) return;
  SDL_RenderPresent(renderer_);
  shownLast_ = queued_;
}

void RendererPresenter::ShowAgain() {
  // The textures outlive the window's resize: the frame is drawn from its own again.
  if (shownLast_ && Queue(*shownLast_)) SDL_RenderPresent(renderer_);
}

void RendererPresenter::StopDriverWait() {
  if (swapIntervalSet_ && SDL_GL_GetCurrentWindow() == window_) SDL_GL_SetSwapInterval(0);
  swapIntervalSet_ = false;
}

std::string GlRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 ||
      !std::string_view(info.name).starts_with("opengl") || SDL_GL_GetCurrentContext() == nullptr) {
    return {};
  }
  using GetString = const unsigned char*(SDLCALL*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  auto* getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return {};
  const unsigned char* name = getString(kGlRenderer);
  return name == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(name));
}

}  // namespace d3d9
