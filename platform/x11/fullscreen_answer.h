// The answer to a full-screen request on an X server no window manager runs on, given as a
// manager gives it. Display* and Window are passed as void* and unsigned long, so that the X
// headers' macros stay out of the callers.
#pragma once

#include <memory>

namespace x11 {

// While it lives, and only on an X server no window manager runs on: the full-screen request SDL
// sends for `window` (an _NET_WM_STATE message to the root window) is answered as a manager
// answers it, by placing the window at (0, 0) with `width` x `height`. Having asked that of a
// mapped window, SDL waits until it has seen the window move twice and change its size, for at
// most 100 ms; with no manager to move it the whole wait passes, at every start-up. The answer
// goes by way of (1, 1), so that SDL sees the window move and change its size twice.
class FullscreenAnswer {
 public:
  // Nothing where a window manager runs, for a null display or window, or where a second
  // connection cannot be opened.
  static std::unique_ptr<FullscreenAnswer> OnBareServer(void* display, unsigned long window, int width, int height);
  virtual ~FullscreenAnswer() = default;
};

}  // namespace x11
