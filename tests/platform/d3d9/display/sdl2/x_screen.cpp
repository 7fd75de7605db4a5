#include "tests/platform/d3d9/display/sdl2/x_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "tests/support/x11/x_client.h"

namespace d3d9::testing_x {
namespace {

::Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

class XlibScreen final : public XScreen {
 public:
  // SDL asks after the window manager's frame of a window being unmapped, and the frame may be
  // gone by then; Xlib's default handler would end the whole test program for that BadWindow.
  // Every other error still ends it.
  XlibScreen() : x_(qmtest::XErrors::TolerateVanishedWindows) {}
  ~XlibScreen() override {
    if (other_ != 0) XDestroyWindow(x_.Dpy(), other_);
  }

  bool Open() const { return x_.Open(); }
  int Width() const override { return x_.Width(); }
  int Height() const override { return x_.Height(); }

  std::vector<std::uint32_t> Capture() override {
    std::vector<std::uint32_t> pixels;
    if (!x_.Grab(pixels)) pixels.clear();
    return pixels;
  }

  void Iconify(SDL_Window* window) override { x_.Iconify(XWindowOf(window)); }

  bool FocusAnotherWindow() override {
    ::Display* display = x_.Dpy();
    const int screen = DefaultScreen(display);
    other_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 200, 0,
                                 BlackPixel(display, screen), WhitePixel(display, screen));
    XMapRaised(display, other_);
    XFlush(display);
    if (!qmtest::WaitFor([&] { return x_.Viewable(other_); }, std::chrono::seconds(10))) return false;
    XSetInputFocus(display, other_, RevertToParent, CurrentTime);
    XFlush(display);
    return true;
  }

 private:
  qmtest::XClient x_;
  ::Window other_ = 0;
};

}  // namespace

std::unique_ptr<XScreen> XScreen::Open() {
  auto screen = std::make_unique<XlibScreen>();
  if (!screen->Open()) return nullptr;
  return screen;
}

}  // namespace d3d9::testing_x
