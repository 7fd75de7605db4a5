// Frames kept on the X server (sdl2_presenter.h): one pixmap per slot, filled once per frame,
// and copied into the window by the server at each present. Nothing crosses the connection for a
// frame that comes again, which is what the window surface cannot offer: it sends every frame
// whole. Only for windows of an X server whose visual stores pixels as the frames do.
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d9/display/sdl2/sdl2_presenter.h"

namespace d3d9 {

class X11PixmapPresenter final : public Sdl2Presenter {
 public:
  // Null where the window is not an X11 one with a 24-bit true-colour visual in X8R8G8B8 order.
  static std::unique_ptr<X11PixmapPresenter> Create(SDL_Window* window, UINT width, UINT height,
                                                    std::size_t slots);
  ~X11PixmapPresenter() override;

  std::size_t Slots() const override;
  bool Fill(std::size_t slot, const FrameView& frame) override;
  bool Queue(std::size_t slot) override;
  void Show() override;
  void Abandon() override;

 private:
  struct Server;
  X11PixmapPresenter(std::unique_ptr<Server> server, UINT width, UINT height);

  std::unique_ptr<Server> server_;
  UINT width_;
  UINT height_;
  std::size_t shown_ = 0;  // the slot Show copies from
};

}  // namespace d3d9
