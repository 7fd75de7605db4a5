// A connection of the test's own to the X server: what the screen shows, and what a user or
// another program does to the test's windows. Kept apart so the X headers' macros stay out of
// the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Window;

namespace d3d9::testing_x {

class XScreen {
 public:
  // Null where no X server can be reached.
  static std::unique_ptr<XScreen> Open();
  virtual ~XScreen() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The whole screen as 0x00RRGGBB, row after row.
  virtual std::vector<std::uint32_t> Capture() = 0;
  // The window manager's iconify request, as a taskbar would send it.
  virtual void Iconify(SDL_Window* window) = 0;
  // Maps a window of its own and gives it the input focus; false if it never became viewable.
  virtual bool FocusAnotherWindow() = 0;
};

}  // namespace d3d9::testing_x
