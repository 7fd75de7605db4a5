#include "tests/platform/d3d9/display/sdl2/x_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
  explicit XlibScreen(::Display* display) : display_(display) {}
  ~XlibScreen() override {
    if (other_ != 0) XDestroyWindow(display_, other_);
    XCloseDisplay(display_);
  }

  int Width() const override { return DisplayWidth(display_, DefaultScreen(display_)); }
  int Height() const override { return DisplayHeight(display_, DefaultScreen(display_)); }

  std::vector<std::uint32_t> Capture() override {
    const int width = Width();
    const int height = Height();
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0,
                              static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        const auto channel = [p](unsigned long mask) {
          unsigned long v = p & mask;
          while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            v >>= 1;
          }
          return static_cast<std::uint32_t>(v);
        };
        pixels.push_back(channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
                         channel(image->blue_mask));
      }
    }
    XDestroyImage(image);
    return pixels;
  }

  void Iconify(SDL_Window* window) override {
    XIconifyWindow(display_, XWindowOf(window), DefaultScreen(display_));
    XFlush(display_);
  }

  bool FocusAnotherWindow() override {
    const int screen = DefaultScreen(display_);
    other_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 200, 200, 0,
                                 BlackPixel(display_, screen), WhitePixel(display_, screen));
    XMapRaised(display_, other_);
    XFlush(display_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    XWindowAttributes attributes{};
    while (std::chrono::steady_clock::now() < deadline) {
      XGetWindowAttributes(display_, other_, &attributes);
      if (attributes.map_state == IsViewable) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (attributes.map_state != IsViewable) return false;
    XSetInputFocus(display_, other_, RevertToParent, CurrentTime);
    XFlush(display_);
    return true;
  }

 private:
  ::Display* display_;
  ::Window other_ = 0;
};

}  // namespace

// SDL asks after the window manager's frame of a window being unmapped, and the frame may be
// gone by then; Xlib's default handler would end the whole test program for that BadWindow.
// Every other error still ends it.
int TolerateVanishedWindows(::Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  std::fprintf(stderr, "X error %d on request %d\n", error->error_code, error->request_code);
  std::abort();
}

std::unique_ptr<XScreen> XScreen::Open() {
  XSetErrorHandler(TolerateVanishedWindows);
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  return std::make_unique<XlibScreen>(display);
}

}  // namespace d3d9::testing_x
