// Whether a window manager of the EWMH kind runs on the X server of a window: one that carries
// out full-screen requests, moving and sizing the window itself.
#pragma once

#include <memory>

struct SDL_Window;

namespace d3d9 {

// False off X11 and on a bare server (a kiosk, xinit).
bool X11WindowManagerRuns(SDL_Window* window);

// SDL_SetWindowSize, sent straight to the X server while no window manager holds the window (it
// is unmapped and not managed): redirected to a manager, the request would keep SDL waiting for
// the manager's answer. Elsewhere the plain SDL call.
void SetSizeOfUnmanaged(SDL_Window* window, int width, int height);

// While it lives, and only on an X server no window manager runs on: the full-screen request SDL
// sends for `window` (an _NET_WM_STATE message to the root window) is answered as a manager
// answers it, by placing the window at (0, 0) with `width` x `height`. Having asked that of a
// mapped window, SDL waits until it has seen the window move twice and change its size, for at
// most 100 ms; with no manager to move it the whole wait passes, at every start-up. The answer
// goes by way of (1, 1), so that SDL sees the window move and change its size twice.
class FullscreenAnswer {
 public:
  // Nothing where a window manager runs, off X11, or where a second connection cannot be opened.
  static std::unique_ptr<FullscreenAnswer> OnBareServer(SDL_Window* window, int width, int height);
  virtual ~FullscreenAnswer() = default;
};

}  // namespace d3d9
