// The mode an X screen's desktop had before any program took the screen full-screen, kept
// where every such program finds it: a property of the root window listing the desktop's mode
// and the windows that hold the screen. SDL restores the mode its own process found at start,
// which for a program started while another held the screen is that program's mode; with this
// record the last holder to leave puts the desktop's own mode back, whatever the order of leaving.
#pragma once

#include <memory>

struct SDL_Window;

namespace d3d9 {

class X11DesktopMode {
 public:
  // Null where the window is not on an X server with RandR. Called before the window's first
  // mode switch, so that a screen nobody holds yet is read while it still shows the desktop.
  static std::unique_ptr<X11DesktopMode> Join(SDL_Window* window);
  // Drops this window from the holders; the last one puts the desktop's mode back.
  ~X11DesktopMode();
  X11DesktopMode(const X11DesktopMode&) = delete;
  X11DesktopMode& operator=(const X11DesktopMode&) = delete;

 private:
  struct Connection;
  explicit X11DesktopMode(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace d3d9
