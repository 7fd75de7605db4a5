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
  // Covers the area with a window of one colour (0x00RRGGBB) that no window manager handles,
  // until the screen shows it there, and takes it away: what it covered is exposed. False if the
  // colour never showed.
  virtual bool CoverAndUncover(int x, int y, int width, int height, std::uint32_t rgb) = 0;

  // The size of the mode the first output shows now (RandR), or 0 x 0.
  struct Size {
    int width = 0;
    int height = 0;
  };
  virtual Size OutputMode() = 0;
  // When the first output's mode was last set (RandR's timestamp of its CRTC).
  virtual unsigned long OutputModeSetAt() = 0;
  // Gives the first output one more mode it can be switched to, as a monitor would offer it;
  // false where the server cannot. Programs see it from their next look at the modes on.
  virtual bool AddOutputMode(int width, int height, int rate) = 0;

  // Selects the Present reports of the window for this connection, as any client may; false
  // where the server has no Present.
  virtual bool WatchPresents(SDL_Window* window) = 0;
  // A refresh a frame of the window was reported shown on: the server's counter (MSC) and the
  // time of that refresh in microseconds of CLOCK_MONOTONIC (UST), as the server reports them.
  struct Shown {
    std::uint64_t msc = 0;
    std::uint64_t ust = 0;
  };
  // The refreshes the window's frames were reported shown on since the last call, in order.
  virtual std::vector<Shown> ShownRefreshes() = 0;
  // The X server's process (the peer of this connection's socket), or 0 where it cannot be told.
  virtual int ServerProcess() = 0;
};

}  // namespace d3d9::testing_x
