// The SDL2 display on Wayland (run under tests/support/with-xvfb ... with-weston): a private
// weston whose x11 backend draws its one output into a window covering the Xvfb screen, so what
// the compositor shows is read back from the X server pixel for pixel. SDL takes its Wayland
// driver; the X connection is the test's only.
#include "platform/d3d9/display/sdl2/sdl2_display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "tests/support/reference/picture32.h"
#include "tests/support/wait/wait_for.h"
#include "tests/support/x11/x_client.h"

namespace d3d9 {
namespace {

using namespace std::chrono_literals;
using qmtest::WaitFor;
using reference::Picture32;

class Sdl2DisplayOnWayland : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "run under tests/support/with-xvfb ... with-weston";
    ASSERT_TRUE(x_.Open()) << "no X server for weston to draw into";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("sdl2 display test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    display_ = CreateSdl2Display();
  }

  void TearDown() override {
    display_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  struct Place {
    int x = -1, y = -1;
  };

  // Where the frame stands whole on the output; none where it does not.
  std::optional<Place> Find(const std::vector<std::uint32_t>& screen, const std::vector<std::uint32_t>& frame,
                            int width, int height) const {
    const int screenWidth = x_.Width(), screenHeight = x_.Height();
    for (int y = 0; y + height <= screenHeight; ++y) {
      for (int x = 0; x + width <= screenWidth; ++x) {
        if (Shows(screen, frame, width, height, {x, y})) return Place{x, y};
      }
    }
    return std::nullopt;
  }

  // Whether the frame stands whole at the place.
  bool Shows(const std::vector<std::uint32_t>& screen, const std::vector<std::uint32_t>& frame, int width,
             int height, Place at) const {
    const int screenWidth = x_.Width();
    if (at.x < 0 || at.y < 0 || at.x + width > screenWidth || at.y + height > x_.Height()) return false;
    for (int y = 0; y < height; ++y) {
      const auto row = screen.begin() + static_cast<std::ptrdiff_t>(at.y + y) * screenWidth + at.x;
      if (!std::equal(row, row + width, frame.begin() + static_cast<std::ptrdiff_t>(y) * width)) return false;
    }
    return true;
  }

  qmtest::XClient x_{qmtest::XErrors::IgnoreAll};
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Display> display_;
};

// A windowed session whose frames change size, as they follow a window the user resizes: the
// presenter made for the new size takes over the surface from the one before, which leaves the
// window mapped with its frame until the new frame replaces it. Every read-back on the way shows
// the old frame where it stood or the new one where it stands, never an empty output.
TEST_F(Sdl2DisplayOnWayland, AWindowedSessionKeepsItsWindowThroughFramesOfNewSizes) {
  ASSERT_EQ(display_->EnterWindowed(reinterpret_cast<HWND>(window_)), S_OK);
  struct Size {
    int width, height;
  };
  std::optional<Place> old;
  std::vector<std::uint32_t> oldFrame;
  Size oldSize{};
  std::uint32_t seed = 60;
  for (const Size size : {Size{640, 480}, Size{500, 360}, Size{600, 440}, Size{500, 360}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    SDL_SetWindowSize(window_, size.width, size.height);
    const Picture32 frame = reference::SeededPicture(size.width, size.height, seed++, 52);
    const std::vector<std::uint32_t> rgb = frame.Rgb();
    std::optional<Place> now;
    std::string timeline;
    std::vector<std::uint32_t> screen;
    HRESULT hr = S_OK;
    const bool shown = WaitFor(
        [&] {
          hr = display_->PresentFrame(frame.View());
          if (hr != S_OK || !x_.Grab(screen)) return hr != S_OK;
          if (old && Shows(screen, oldFrame, oldSize.width, oldSize.height, *old)) {
            timeline += 'o';
            return false;
          }
          now = Find(screen, rgb, size.width, size.height);
          timeline += now ? 'n' : '?';
          return now.has_value();
        },
        10s);
    ASSERT_EQ(hr, S_OK) << "present failed, read-backs (o old, n new, ? neither): " << timeline;
    ASSERT_TRUE(shown) << "the new frame never came, read-backs (o old, n new, ? neither): " << timeline;
    if (old) {
      EXPECT_EQ(timeline.find('?'), std::string::npos) << "read-backs (o old, n new, ? neither): " << timeline;
      // Mapped again, the window would be placed anew.
      EXPECT_TRUE(now->x == old->x && now->y == old->y)
          << "the window left (" << old->x << ", " << old->y << ") for (" << now->x << ", " << now->y << ")";
    }
    EXPECT_FALSE(display_->IsLost());
    old = now;
    oldFrame = rgb;
    oldSize = size;
  }
}

}  // namespace
}  // namespace d3d9
