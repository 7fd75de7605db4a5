// The SDL2 display on a real X server (run under tests/support/with-xvfb --wm): full-screen
// windows, frames read back from the screen, the window manager taking the display away.
#include "platform/d3d9/display/sdl2/sdl2_display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/display/sdl2/frame_pacer.h"
#include "platform/d3d9/display/sdl2/presenter_choice.h"
#include "tests/platform/d3d9/display/sdl2/x_screen.h"
#include "tests/support/process/subprocess.h"
#include "tests/support/reference/picture32.h"
#include "tests/support/wait/wait_for.h"

namespace d3d9 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qmtest::WaitFor;
using testing_x::XScreen;

using reference::Picture32;

// An A8R8G8B8 frame with a different colour in every pixel, a random alpha that must not show,
// and rows padded past their width with bytes that must not show either.
Picture32 TestFrame(UINT width, UINT height, std::uint32_t seed, std::ptrdiff_t padding = 52) {
  return reference::SeededPicture(static_cast<int>(width), static_cast<int>(height), seed, padding);
}

std::string Difference(const std::vector<std::uint32_t>& shot,
                       const std::vector<std::uint32_t>& expected, int width) {
  if (shot.size() != expected.size()) return "screenshot of another size";
  std::size_t wrong = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < shot.size(); ++i) {
    if (shot[i] != expected[i] && wrong++ == 0) first = i;
  }
  std::ostringstream text;
  text << wrong << " pixels differ; first at (" << first % static_cast<std::size_t>(width)
       << ", " << first / static_cast<std::size_t>(width) << "): screen " << std::hex
       << shot[first] << ", frame " << expected[first];
  return text.str();
}

// SDL video stays up for the whole program, as under a real application: each shutdown would
// unload the GL driver, and what that leaves behind is beyond the reach of a leak report's stacks.
// The X screen gets one more mode first, as a monitor offers several: Xvfb shows only its own
// size until told of another, and a mode switch is what the way back must undo.
constexpr int kOtherModeWidth = 640;
constexpr int kOtherModeHeight = 480;

class SdlVideoForTheProgram : public testing::Environment {
 public:
  void SetUp() override {
    if (auto x = XScreen::Open()) otherMode_ = x->AddOutputMode(kOtherModeWidth, kOtherModeHeight, 60);
    ready_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  static bool ready() { return ready_; }
  static bool otherMode() { return otherMode_; }

 private:
  static inline bool ready_ = false;
  static inline bool otherMode_ = false;
};

const testing::Environment* const kSdlVideo =
    testing::AddGlobalTestEnvironment(new SdlVideoForTheProgram);

class Sdl2DisplayTest : public testing::Test {
 protected:
  static constexpr int kWindowWidth = 640;
  static constexpr int kWindowHeight = 480;

  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-xvfb --wm";
    ASSERT_TRUE(SdlVideoForTheProgram::ready()) << SDL_GetError();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    x_ = XScreen::Open();
    ASSERT_TRUE(x_);
    window_ = SDL_CreateWindow("sdl2 display test", SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                               SDL_WINDOW_SHOWN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    display_ = CreateSdl2Display();
  }

  void TearDown() override {
    display_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    x_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // The forms layer makes its windows hidden and shows them later; the display must cope with both.
  void StartHidden() {
    SDL_DestroyWindow(window_);
    window_ = SDL_CreateWindow("sdl2 display test", SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                               SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }

  // Hidden, borderless and already covering the screen, as the viewer prepares its window.
  void StartHiddenCoveringTheScreen() {
    SDL_DestroyWindow(window_);
    window_ = SDL_CreateWindow("sdl2 display test", 0, 0, x_->Width(), x_->Height(),
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }

  HWND Hwnd() const { return reinterpret_cast<HWND>(window_); }
  UINT ScreenWidth() const { return static_cast<UINT>(x_->Width()); }
  UINT ScreenHeight() const { return static_cast<UINT>(x_->Height()); }
  DisplayMode ScreenMode(UINT rate) const { return {ScreenWidth(), ScreenHeight(), rate}; }

  bool WindowFlag(Uint32 flag) {
    SDL_PumpEvents();
    return (SDL_GetWindowFlags(window_) & flag) != 0;
  }

  // Presents until the window manager has handed the full-screen window the focus.
  ::testing::AssertionResult PresentUntilFocused(const Picture32& frame) {
    HRESULT last = S_OK;
    const bool focused = WaitFor([&] {
      last = display_->PresentFrame(frame.View());
      return last != S_OK || WindowFlag(SDL_WINDOW_INPUT_FOCUS);
    }, 10s);
    if (last != S_OK) return ::testing::AssertionFailure() << "present failed: " << std::hex << last;
    if (!focused) return ::testing::AssertionFailure() << "the window never got the focus";
    return ::testing::AssertionSuccess();
  }

  bool OutputShows(int width, int height) {
    return WaitFor([&] {
      SDL_PumpEvents();
      const XScreen::Size size = x_->OutputMode();
      return size.width == width && size.height == height;
    }, 10s);
  }

  std::unique_ptr<XScreen> x_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Display> display_;
};

TEST_F(Sdl2DisplayTest, CurrentModeIsTheScreens) {
  DisplayMode mode{1, 2, 3};
  ASSERT_EQ(display_->CurrentMode(&mode), S_OK);
  EXPECT_EQ(mode.width, ScreenWidth());
  EXPECT_EQ(mode.height, ScreenHeight());
  SDL_DisplayMode sdl;
  ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &sdl), 0);
  EXPECT_EQ(mode.refreshRate, static_cast<UINT>(sdl.refresh_rate));
  EXPECT_EQ(display_->CurrentMode(nullptr), E_POINTER);
}

TEST_F(Sdl2DisplayTest, ModesHoldTheScreensOwnEachOnce) {
  DisplayMode current;
  ASSERT_EQ(display_->CurrentMode(&current), S_OK);
  const std::vector<DisplayMode> modes = display_->Modes();
  const auto same = [](const DisplayMode& a, const DisplayMode& b) {
    return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate;
  };
  EXPECT_EQ(std::count_if(modes.begin(), modes.end(), [&](const DisplayMode& m) { return same(m, current); }), 1);
  for (std::size_t i = 0; i < modes.size(); ++i) {
    for (std::size_t j = i + 1; j < modes.size(); ++j) EXPECT_FALSE(same(modes[i], modes[j])) << i << " and " << j;
  }
}

// The ways frames reach the screen, each forced as a user could force it.
enum class Way { kChosen, kWindowSurface, kX11Pixmaps, kX11Present, kOpenGl, kSoftwareRenderer };

class ForcedPresenter {
 public:
  explicit ForcedPresenter(Way way) {
    if (way == Way::kWindowSurface) setenv("QM_PRESENTER", "window-surface", 1);
    if (way == Way::kX11Pixmaps) setenv("QM_PRESENTER", "x11-pixmaps", 1);
    if (way == Way::kX11Present) setenv("QM_PRESENTER", "x11-present", 1);
    if (way == Way::kOpenGl) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    if (way == Way::kSoftwareRenderer) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }
  ~ForcedPresenter() {
    unsetenv("QM_PRESENTER");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
  }
  ForcedPresenter(const ForcedPresenter&) = delete;
  ForcedPresenter& operator=(const ForcedPresenter&) = delete;
};

struct Screenshot {
  std::string name;
  bool startHidden;
  std::size_t padding;  // bytes past each row of the frame
  Way way = Way::kChosen;
  bool coveringTheScreen = false;  // hidden, of the screen's size already
};
void PrintTo(const Screenshot& c, std::ostream* out) { *out << c.name; }

class Sdl2DisplayScreenshot : public Sdl2DisplayTest,
                              public testing::WithParamInterface<Screenshot> {};

TEST_P(Sdl2DisplayScreenshot, PresentedFramesReachTheScreenUnchanged) {
  if (GetParam().coveringTheScreen) {
    ASSERT_NO_FATAL_FAILURE(StartHiddenCoveringTheScreen());
  } else if (GetParam().startHidden) {
    ASSERT_NO_FATAL_FAILURE(StartHidden());
  }
  const ForcedPresenter forced(GetParam().way);
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  EXPECT_TRUE(WindowFlag(SDL_WINDOW_FULLSCREEN));
  // Two pictures in turn, so a stale screen cannot pass for the second.
  for (std::uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), seed, GetParam().padding);
    const std::vector<std::uint32_t> expected = frame.Rgb();
    std::vector<std::uint32_t> shot;
    HRESULT hr = S_OK;
    const bool same = WaitFor([&] {
      hr = display_->PresentFrame(frame.View());
      if (hr != S_OK) return true;
      shot = x_->Capture();
      return shot == expected;
    }, 10s);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(same) << Difference(shot, expected, x_->Width());
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  EXPECT_EQ(width, x_->Width());
  EXPECT_EQ(height, x_->Height());
}

INSTANTIATE_TEST_SUITE_P(Frames, Sdl2DisplayScreenshot,
                         testing::Values(Screenshot{"PaddedRows", false, 52},
                                         Screenshot{"PaddedRowsStartedHidden", true, 52},
                                         Screenshot{"StartedHiddenCoveringTheScreen", true, 52, Way::kChosen, true},
                                         Screenshot{"TightRows", false, 0},
                                         Screenshot{"RowsPaddedByHalfAPixel", false, 2},
                                         Screenshot{"WindowSurface", false, 52, Way::kWindowSurface},
                                         Screenshot{"WindowSurfaceTightRows", false, 0, Way::kWindowSurface},
                                         Screenshot{"X11Pixmaps", false, 52, Way::kX11Pixmaps},
                                         Screenshot{"X11PixmapsStartedHidden", true, 52, Way::kX11Pixmaps},
                                         Screenshot{"X11PixmapsRowsPaddedByHalfAPixel", false, 2, Way::kX11Pixmaps},
                                         Screenshot{"X11Present", false, 52, Way::kX11Present},
                                         Screenshot{"X11PresentStartedHidden", true, 52, Way::kX11Present},
                                         Screenshot{"OpenGl", false, 52, Way::kOpenGl},
                                         Screenshot{"OpenGlRowsPaddedByHalfAPixel", false, 2, Way::kOpenGl}),
                         [](const auto& c) { return c.param.name; });

struct KeptFrames {
  std::string name;
  Way way;
  bool withIds;
};
void PrintTo(const KeptFrames& c, std::ostream* out) { *out << c.name; }

class Sdl2DisplayKeptFrames : public Sdl2DisplayTest,
                              public testing::WithParamInterface<KeptFrames> {
 protected:
  // The screen shows the frame after one present, with no present after it to mend a stale one.
  ::testing::AssertionResult ShownAfterOnePresent(const Picture32& frame, std::uint64_t id) {
    const HRESULT hr = display_->PresentFrame(frame.View(id));
    if (hr != S_OK) return ::testing::AssertionFailure() << "present failed: " << std::hex << hr;
    const std::vector<std::uint32_t> expected = frame.Rgb();
    std::vector<std::uint32_t> shot;
    if (WaitFor([&] { return (shot = x_->Capture()) == expected; }, 3s)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << Difference(shot, expected, x_->Width());
  }
};

// What a kept frame must never do: stand in for a frame that is not the same.
TEST_P(Sdl2DisplayKeptFrames, EachPresentShowsItsOwnFrame) {
  const KeptFrames& c = GetParam();
  const ForcedPresenter forced(c.way);
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  Picture32 a = TestFrame(ScreenWidth(), ScreenHeight(), 11);
  const Picture32 b = TestFrame(ScreenWidth(), ScreenHeight(), 12);
  // Until the window has the screen's size, a frame may not cover it.
  const std::vector<std::uint32_t> expected = a.Rgb();
  ASSERT_TRUE(WaitFor([&] {
    return display_->PresentFrame(a.View(c.withIds ? 1 : 0)) == S_OK && x_->Capture() == expected;
  }, 10s));

  const auto id = [&](std::uint64_t n) { return c.withIds ? n : 0; };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(ShownAfterOnePresent(b, id(2)));
    ASSERT_TRUE(ShownAfterOnePresent(a, id(1)));
  }
  // The same memory and size, new pixels: with a new id, or with none at all.
  reference::FillSeeded(a, 13);
  ASSERT_TRUE(ShownAfterOnePresent(a, id(3)));
  ASSERT_TRUE(ShownAfterOnePresent(b, id(2)));
  ASSERT_TRUE(ShownAfterOnePresent(a, id(3)));
}

INSTANTIATE_TEST_SUITE_P(
    Presenters, Sdl2DisplayKeptFrames,
    testing::Values(KeptFrames{"WindowSurfaceWithIds", Way::kWindowSurface, true},
                    KeptFrames{"WindowSurfaceWithoutIds", Way::kWindowSurface, false},
                    KeptFrames{"X11PixmapsWithIds", Way::kX11Pixmaps, true},
                    KeptFrames{"X11PixmapsWithoutIds", Way::kX11Pixmaps, false},
                    KeptFrames{"X11PresentWithIds", Way::kX11Present, true},
                    KeptFrames{"X11PresentWithoutIds", Way::kX11Present, false},
                    KeptFrames{"OpenGlWithIds", Way::kOpenGl, true},
                    KeptFrames{"OpenGlWithoutIds", Way::kOpenGl, false}),
    [](const auto& c) { return c.param.name; });

TEST_F(Sdl2DisplayTest, SaysHowItPresentsAndWhy) {
  {
    const ForcedPresenter forced(Way::kWindowSurface);
    ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
    EXPECT_EQ(display_->Presenter(), "window surface: QM_PRESENTER asks for it");
    display_->LeaveFullscreen();
  }
  const ForcedPresenter forced(Way::kOpenGl);
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  EXPECT_EQ(display_->Presenter(), "SDL renderer opengl: SDL_RENDER_DRIVER asks for opengl");
}

TEST_F(Sdl2DisplayTest, FramesOfAnotherShapeAreRefused) {
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(0)), S_OK);
  const Picture32 small = TestFrame(ScreenWidth() - 1, ScreenHeight(), 3);
  const Picture32 right = TestFrame(ScreenWidth(), ScreenHeight(), 3);
  FrameView shortPitch = right.View();
  shortPitch.pitch = static_cast<std::ptrdiff_t>(ScreenWidth()) * 4 - 4;
  FrameView noPixels = right.View();
  noPixels.pixels = nullptr;
  for (const FrameView& view : {small.View(), shortPitch, noPixels}) {
    EXPECT_EQ(display_->PresentFrame(view), D3DERR_INVALIDCALL);
  }
  EXPECT_EQ(display_->PresentFrame(right.View()), S_OK);
}

TEST_F(Sdl2DisplayTest, AWindowThatCoveredTheScreenCoversItAgainAfterwards) {
  ASSERT_NO_FATAL_FAILURE(StartHiddenCoveringTheScreen());
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 27);
  ASSERT_TRUE(PresentUntilFocused(frame));
  display_->LeaveFullscreen();
  EXPECT_TRUE(WaitFor([&] {
    int width = 0;
    int height = 0;
    SDL_PumpEvents();
    SDL_GetWindowSize(window_, &width, &height);
    return width == x_->Width() && height == x_->Height();
  }, 10s));
}

class Sdl2DisplayWindowed : public Sdl2DisplayTest {
 protected:
  // The part of the screen the window's client area covers.
  std::vector<std::uint32_t> CaptureClientArea(UINT width, UINT height) {
    int left = 0;
    int top = 0;
    SDL_PumpEvents();  // where the window manager put the window
    SDL_GetWindowPosition(window_, &left, &top);
    const std::vector<std::uint32_t> screen = x_->Capture();
    std::vector<std::uint32_t> area;
    if (left < 0 || top < 0 || left + static_cast<int>(width) > x_->Width() ||
        top + static_cast<int>(height) > x_->Height() || screen.empty()) {
      return area;
    }
    for (UINT y = 0; y < height; ++y) {
      const auto row = screen.begin() + (top + static_cast<int>(y)) * x_->Width() + left;
      area.insert(area.end(), row, row + width);
    }
    return area;
  }

  ::testing::AssertionResult ShownInTheWindow(const Picture32& frame, UINT width, UINT height) {
    const std::vector<std::uint32_t> expected = frame.Rgb();
    std::vector<std::uint32_t> area;
    HRESULT hr = S_OK;
    const bool shown = WaitFor([&] {
      hr = display_->PresentFrame(frame.View());
      return hr == S_OK && (area = CaptureClientArea(width, height)) == expected;
    }, 10s);
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "present " << std::hex << hr << ": "
                                         << Difference(area, expected, static_cast<int>(width));
  }
};

TEST_F(Sdl2DisplayWindowed, FramesReachTheWindowAndFollowItsSize) {
  const unsigned long modeSetAt = x_->OutputModeSetAt();
  ASSERT_EQ(display_->EnterWindowed(Hwnd()), S_OK);
  UINT width = 0;
  UINT height = 0;
  ASSERT_EQ(display_->ClientSize(Hwnd(), &width, &height), S_OK);
  EXPECT_EQ(width, static_cast<UINT>(kWindowWidth));
  EXPECT_EQ(height, static_cast<UINT>(kWindowHeight));
  EXPECT_TRUE(ShownInTheWindow(TestFrame(width, height, 28), width, height));

  SDL_SetWindowSize(window_, 500, 360);
  ASSERT_TRUE(WaitFor([&] {
    return display_->ClientSize(Hwnd(), &width, &height) == S_OK && width == 500 && height == 360;
  }, 10s)) << "the client area stayed " << width << "x" << height;
  EXPECT_TRUE(ShownInTheWindow(TestFrame(width, height, 29), width, height));
  EXPECT_FALSE(WindowFlag(SDL_WINDOW_FULLSCREEN));
  EXPECT_EQ(x_->OutputModeSetAt(), modeSetAt) << "a windowed display switched the mode";
}

TEST_F(Sdl2DisplayWindowed, MinimisingDoesNotLoseIt) {
  ASSERT_EQ(display_->EnterWindowed(Hwnd()), S_OK);
  const Picture32 frame = TestFrame(kWindowWidth, kWindowHeight, 30);
  ASSERT_TRUE(ShownInTheWindow(frame, kWindowWidth, kWindowHeight));
  x_->Iconify(window_);
  ASSERT_TRUE(WaitFor([&] { return WindowFlag(SDL_WINDOW_MINIMIZED); }, 10s));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(display_->PresentFrame(frame.View()), S_OK);
  EXPECT_FALSE(display_->IsLost());
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  EXPECT_EQ(display_->PresentFrame(frame.View()), D3DERR_DEVICELOST) << "its window is gone";
}

TEST_F(Sdl2DisplayWindowed, FullScreenAndBack) {
  ASSERT_EQ(display_->EnterWindowed(Hwnd()), S_OK);
  ASSERT_TRUE(ShownInTheWindow(TestFrame(kWindowWidth, kWindowHeight, 31), kWindowWidth, kWindowHeight));
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  const Picture32 whole = TestFrame(ScreenWidth(), ScreenHeight(), 32);
  ASSERT_TRUE(PresentUntilFocused(whole));
  ASSERT_EQ(display_->EnterWindowed(Hwnd()), S_OK);
  EXPECT_FALSE(WindowFlag(SDL_WINDOW_FULLSCREEN));
  EXPECT_TRUE(WaitFor([&] {
    int w = 0;
    SDL_PumpEvents();
    SDL_GetWindowSize(window_, &w, nullptr);
    return w == kWindowWidth;
  }, 10s));
  EXPECT_TRUE(ShownInTheWindow(TestFrame(kWindowWidth, kWindowHeight, 33), kWindowWidth, kWindowHeight));
}

// A switch between a window and full-screen on each way, with no frame presented after it:
// the window shows the frame kept from before, one to one in its corner, whenever it is exposed
// on the way, never what covered it.
struct KeptThroughSwitch {
  std::string name;
  Way way;
  bool toFullScreen;  // from a window; to a window otherwise
};
void PrintTo(const KeptThroughSwitch& c, std::ostream* out) { *out << c.name; }

class Sdl2DisplayKeptThroughSwitch : public Sdl2DisplayWindowed,
                                     public testing::WithParamInterface<KeptThroughSwitch> {};

TEST_P(Sdl2DisplayKeptThroughSwitch, AnExposedWindowShowsTheFrameKeptFromBefore) {
  const KeptThroughSwitch& c = GetParam();
  const ForcedPresenter forced(c.way);
  const UINT width = c.toFullScreen ? kWindowWidth : ScreenWidth();
  const UINT height = c.toFullScreen ? kWindowHeight : ScreenHeight();
  const Picture32 kept = TestFrame(width, height, 41);
  if (c.toFullScreen) {
    ASSERT_EQ(display_->EnterWindowed(Hwnd()), S_OK);
    ASSERT_TRUE(ShownInTheWindow(kept, width, height));
    ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  } else {
    ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
    ASSERT_TRUE(PresentUntilFocused(kept));
    ASSERT_TRUE(WaitFor([&] { return x_->Capture() == kept.Rgb(); }, 10s));
    ASSERT_EQ(display_->EnterWindowed(Hwnd()), S_OK);
  }
  // The window in its new place and size, before anything covers it.
  const int windowWidth = c.toFullScreen ? x_->Width() : kWindowWidth;
  const int windowHeight = c.toFullScreen ? x_->Height() : kWindowHeight;
  ASSERT_TRUE(WaitFor([&] {
    int w = 0;
    int h = 0;
    SDL_PumpEvents();
    SDL_GetWindowSize(window_, &w, &h);
    return WindowFlag(SDL_WINDOW_FULLSCREEN) == c.toFullScreen && w == windowWidth && h == windowHeight;
  }, 10s));
  constexpr std::uint32_t kCover = 0xFF00FF;
  ASSERT_TRUE(x_->CoverAndUncover(0, 0, x_->Width(), x_->Height(), kCover));

  // The part of the kept frame the window has room for, in its corner, and black beyond it.
  std::vector<std::uint32_t> expected(static_cast<std::size_t>(windowWidth) * static_cast<std::size_t>(windowHeight), 0);
  const std::vector<std::uint32_t> frame = kept.Rgb();
  for (int y = 0; y < std::min<int>(windowHeight, static_cast<int>(height)); ++y) {
    for (int x = 0; x < std::min<int>(windowWidth, static_cast<int>(width)); ++x) {
      expected[static_cast<std::size_t>(y) * static_cast<std::size_t>(windowWidth) + static_cast<std::size_t>(x)] =
          frame[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
  }
  std::vector<std::uint32_t> area;
  const bool shown = WaitFor([&] {
    area = CaptureClientArea(static_cast<UINT>(windowWidth), static_cast<UINT>(windowHeight));
    return area == expected;
  }, 5s);
  EXPECT_TRUE(shown) << Difference(area, expected, windowWidth);
  // The new session's own frames take over from the kept one.
  EXPECT_TRUE(ShownInTheWindow(TestFrame(static_cast<UINT>(windowWidth), static_cast<UINT>(windowHeight), 42),
                               static_cast<UINT>(windowWidth), static_cast<UINT>(windowHeight)));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Sdl2DisplayKeptThroughSwitch,
    testing::Values(KeptThroughSwitch{"WindowSurfaceToAWindow", Way::kWindowSurface, false},
                    KeptThroughSwitch{"WindowSurfaceToFullScreen", Way::kWindowSurface, true},
                    KeptThroughSwitch{"SoftwareRendererToAWindow", Way::kSoftwareRenderer, false},
                    KeptThroughSwitch{"SoftwareRendererToFullScreen", Way::kSoftwareRenderer, true},
                    KeptThroughSwitch{"OpenGlToAWindow", Way::kOpenGl, false},
                    KeptThroughSwitch{"OpenGlToFullScreen", Way::kOpenGl, true},
                    KeptThroughSwitch{"X11PixmapsToAWindow", Way::kX11Pixmaps, false},
                    KeptThroughSwitch{"X11PixmapsToFullScreen", Way::kX11Pixmaps, true},
                    KeptThroughSwitch{"X11PresentToAWindow", Way::kX11Present, false},
                    KeptThroughSwitch{"X11PresentToFullScreen", Way::kX11Present, true}),
    [](const auto& c) { return c.param.name; });

struct AbsentMode {
  std::string name;
  int widthLess;  // from the screen's size
  int heightLess;
  UINT rate;
};
void PrintTo(const AbsentMode& c, std::ostream* out) { *out << c.name; }

class Sdl2DisplayAbsentMode : public Sdl2DisplayTest,
                              public testing::WithParamInterface<AbsentMode> {};

TEST_P(Sdl2DisplayAbsentMode, IsNotAvailableAndChangesNothing) {
  const AbsentMode& c = GetParam();
  DisplayMode before;
  ASSERT_EQ(display_->CurrentMode(&before), S_OK);
  const DisplayMode wanted{static_cast<UINT>(x_->Width() - c.widthLess),
                           static_cast<UINT>(x_->Height() - c.heightLess), c.rate};

  EXPECT_EQ(display_->EnterFullscreen(Hwnd(), wanted), D3DERR_NOTAVAILABLE);

  EXPECT_FALSE(WindowFlag(SDL_WINDOW_FULLSCREEN));
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  EXPECT_EQ(width, kWindowWidth);
  EXPECT_EQ(height, kWindowHeight);
  DisplayMode after;
  ASSERT_EQ(display_->CurrentMode(&after), S_OK);
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  EXPECT_EQ(after.refreshRate, before.refreshRate);
  const Picture32 frame = TestFrame(wanted.width, wanted.height, 4);
  EXPECT_EQ(display_->PresentFrame(frame.View()), D3DERR_INVALIDCALL);
  EXPECT_FALSE(display_->IsLost());
}

INSTANTIATE_TEST_SUITE_P(Modes, Sdl2DisplayAbsentMode,
                         testing::Values(AbsentMode{"Narrower", 1, 0, 60},
                                         AbsentMode{"Shorter", 0, 168, 0},
                                         AbsentMode{"Larger", -256, -256, 75},
                                         AbsentMode{"Smaller", 224, 168, 60}),
                         [](const auto& c) { return c.param.name; });

TEST_F(Sdl2DisplayTest, WithoutAWindowNothingChanges) {
  EXPECT_EQ(display_->EnterFullscreen(nullptr, ScreenMode(60)), D3DERR_INVALIDCALL);
  EXPECT_EQ(display_->EnterFullscreen(Hwnd(), DisplayMode{0, 0, 60}), D3DERR_INVALIDCALL);
  EXPECT_FALSE(WindowFlag(SDL_WINDOW_FULLSCREEN));
}

struct GivingBack {
  std::string name;
  std::function<void(std::unique_ptr<Display>&)> leave;
};
void PrintTo(const GivingBack& c, std::ostream* out) { *out << c.name; }

class Sdl2DisplayLeaving : public Sdl2DisplayTest,
                           public testing::WithParamInterface<GivingBack> {};

TEST_P(Sdl2DisplayLeaving, TheWindowComesBackFromFullScreen) {
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 5);
  ASSERT_EQ(display_->PresentFrame(frame.View()), S_OK);
  ASSERT_TRUE(WaitFor([&] {
    int width = 0;
    SDL_PumpEvents();
    SDL_GetWindowSize(window_, &width, nullptr);
    return width == x_->Width();
  }, 10s));

  GetParam().leave(display_);

  EXPECT_FALSE(WindowFlag(SDL_WINDOW_FULLSCREEN));
  EXPECT_TRUE(WaitFor([&] {
    int width = 0;
    int height = 0;
    SDL_PumpEvents();
    SDL_GetWindowSize(window_, &width, &height);
    return width == kWindowWidth && height == kWindowHeight;
  }, 10s));
  if (display_) {
    EXPECT_EQ(display_->PresentFrame(frame.View()), D3DERR_INVALIDCALL);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Sdl2DisplayLeaving,
    testing::Values(GivingBack{"LeaveFullscreen", [](auto& display) { display->LeaveFullscreen(); }},
                    GivingBack{"DisplayDestroyed", [](auto& display) { display.reset(); }}),
    [](const auto& c) { return c.param.name; });

struct Loss {
  std::string name;
  std::function<bool(SDL_Window*, XScreen&)> act;
};
void PrintTo(const Loss& c, std::ostream* out) { *out << c.name; }

class Sdl2DisplayLoss : public Sdl2DisplayTest, public testing::WithParamInterface<Loss> {};

TEST_P(Sdl2DisplayLoss, LeavingFullScreenLosesTheDeviceForGood) {
  ASSERT_NO_FATAL_FAILURE(StartHidden());
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 6);
  ASSERT_TRUE(PresentUntilFocused(frame));
  ASSERT_EQ(display_->PresentFrame(frame.View()), S_OK);
  EXPECT_FALSE(display_->IsLost());

  ASSERT_TRUE(GetParam().act(window_, *x_));

  HRESULT hr = S_OK;
  EXPECT_TRUE(WaitFor([&] {
    hr = display_->PresentFrame(frame.View());
    return hr != S_OK;
  }, 10s));
  EXPECT_EQ(hr, D3DERR_DEVICELOST);
  EXPECT_TRUE(display_->IsLost());

  // Lost stays lost, even with the window back in front.
  SDL_RestoreWindow(window_);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  WaitFor([&] { return WindowFlag(SDL_WINDOW_INPUT_FOCUS); }, 2s);
  EXPECT_EQ(display_->PresentFrame(frame.View()), D3DERR_DEVICELOST);
  EXPECT_TRUE(display_->IsLost());
}

// An application stops presenting while its window is minimised and starts again once it is
// back; by then the window looks as it did before, and the loss must still be known.
TEST_P(Sdl2DisplayLoss, LossWhileNothingIsPresentedIsStillALoss) {
  ASSERT_NO_FATAL_FAILURE(StartHidden());
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 9);
  ASSERT_TRUE(PresentUntilFocused(frame));

  ASSERT_TRUE(GetParam().act(window_, *x_));
  const auto drainedFlags = [&] {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    return SDL_GetWindowFlags(window_);
  };
  ASSERT_TRUE(WaitFor([&] {
    const Uint32 flags = drainedFlags();
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 ||
           (flags & SDL_WINDOW_INPUT_FOCUS) == 0;
  }, 10s)) << "the window never left";

  SDL_RestoreWindow(window_);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  ASSERT_TRUE(WaitFor([&] {
    const Uint32 flags = drainedFlags();
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0 &&
           (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
  }, 10s)) << "the window never came back";

  EXPECT_EQ(display_->PresentFrame(frame.View()), D3DERR_DEVICELOST);
  EXPECT_TRUE(display_->IsLost());
}

// SDL holds the first focus back for a while after the switch, and a focus loss in that time
// cancels it unseen: a window iconified that early is lost all the same.
TEST_F(Sdl2DisplayTest, IconifiedBeforeTheFirstFocusIsALoss) {
  ASSERT_NO_FATAL_FAILURE(StartHidden());
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 13);
  ASSERT_EQ(display_->PresentFrame(frame.View()), S_OK);
  ASSERT_FALSE(WindowFlag(SDL_WINDOW_INPUT_FOCUS)) << "the focus came before the iconifying";
  x_->Iconify(window_);
  ASSERT_TRUE(WaitFor([&] { return WindowFlag(SDL_WINDOW_MINIMIZED); }, 10s)) << "never iconified";

  SDL_RestoreWindow(window_);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  ASSERT_TRUE(WaitFor([&] { return !WindowFlag(SDL_WINDOW_MINIMIZED) && WindowFlag(SDL_WINDOW_INPUT_FOCUS); }, 10s))
      << "the window never came back";
  EXPECT_EQ(display_->PresentFrame(frame.View()), D3DERR_DEVICELOST);
  EXPECT_TRUE(display_->IsLost());
}

// Once the window is back in front, the display can be taken again: restored, then entered anew.
TEST_P(Sdl2DisplayLoss, BackInFrontTheDisplayCanBeTakenAgain) {
  ASSERT_NO_FATAL_FAILURE(StartHidden());
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 11);
  ASSERT_TRUE(PresentUntilFocused(frame));
  EXPECT_FALSE(display_->CanRestore()) << "nothing to restore before a loss";

  ASSERT_TRUE(GetParam().act(window_, *x_));
  ASSERT_TRUE(WaitFor([&] { return display_->PresentFrame(frame.View()) == D3DERR_DEVICELOST; }, 10s));
  EXPECT_FALSE(display_->CanRestore()) << "the window is still away";
  EXPECT_FALSE(display_->Restore());

  SDL_RestoreWindow(window_);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  // As a device does it: asked, then restored; a focus change handed out in between sends it
  // round again.
  ASSERT_TRUE(WaitFor([&] { return display_->CanRestore() && display_->Restore(); }, 10s))
      << "the window never came back";
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  EXPECT_TRUE(PresentUntilFocused(frame));
  EXPECT_FALSE(display_->IsLost());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Sdl2DisplayLoss,
    testing::Values(Loss{"Iconified",
                         [](SDL_Window* window, XScreen& x) {
                           x.Iconify(window);
                           return true;
                         }},
                    Loss{"MinimisedBySdl",
                         [](SDL_Window* window, XScreen&) {
                           SDL_MinimizeWindow(window);
                           return true;
                         }},
                    Loss{"FocusTakenByAnotherWindow",
                         [](SDL_Window*, XScreen& x) { return x.FocusAnotherWindow(); }},
                    Loss{"Hidden",
                         [](SDL_Window* window, XScreen&) {
                           SDL_HideWindow(window);
                           return true;
                         }}),
    [](const auto& c) { return c.param.name; });

TEST_F(Sdl2DisplayTest, AWindowDestroyedFirstIsALostDevice) {
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 7);
  ASSERT_EQ(display_->PresentFrame(frame.View()), S_OK);
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  EXPECT_EQ(display_->PresentFrame(frame.View()), D3DERR_DEVICELOST);
  EXPECT_TRUE(display_->IsLost());
  display_->LeaveFullscreen();
  display_.reset();
}

// A mode set blanks a real monitor for a moment; the mode the screen shows already needs none.
TEST_F(Sdl2DisplayTest, TheCurrentModeIsTakenWithoutAModeSet) {
  const unsigned long before = x_->OutputModeSetAt();
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 24);
  ASSERT_TRUE(PresentUntilFocused(frame));
  EXPECT_EQ(x_->OutputModeSetAt(), before);
  display_.reset();
  EXPECT_EQ(x_->OutputModeSetAt(), before);
}

struct WayOut {
  std::string name;
  bool loses;  // the display is lost, and must give the mode back without being told
  std::function<bool(std::unique_ptr<Display>&, SDL_Window*&, XScreen&)> act;
};
void PrintTo(const WayOut& c, std::ostream* out) { *out << c.name; }

class Sdl2DisplayModeBack : public Sdl2DisplayTest, public testing::WithParamInterface<WayOut> {};

TEST_P(Sdl2DisplayModeBack, TheModeOfTheDesktopComesBack) {
  ASSERT_TRUE(SdlVideoForTheProgram::otherMode()) << "the X server took no second mode";
  ASSERT_NO_FATAL_FAILURE(StartHidden());
  const DisplayMode other{kOtherModeWidth, kOtherModeHeight, 60};
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), other), S_OK);
  ASSERT_TRUE(OutputShows(kOtherModeWidth, kOtherModeHeight)) << "no mode switch";
  const Picture32 frame = TestFrame(other.width, other.height, 21);
  ASSERT_TRUE(PresentUntilFocused(frame));

  ASSERT_TRUE(GetParam().act(display_, window_, *x_));
  if (GetParam().loses) {
    HRESULT hr = S_OK;
    EXPECT_TRUE(WaitFor([&] { return (hr = display_->PresentFrame(frame.View())) != S_OK; }, 10s));
    EXPECT_EQ(hr, D3DERR_DEVICELOST);
  }
  EXPECT_TRUE(OutputShows(x_->Width(), x_->Height())) << "the switched mode stayed";
  display_.reset();
  EXPECT_TRUE(OutputShows(x_->Width(), x_->Height()));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Sdl2DisplayModeBack,
    testing::Values(
        WayOut{"LeaveFullscreen", false,
               [](auto& display, SDL_Window*&, XScreen&) {
                 display->LeaveFullscreen();
                 return true;
               }},
        WayOut{"DisplayDestroyed", false,
               [](auto& display, SDL_Window*&, XScreen&) {
                 display.reset();
                 return true;
               }},
        WayOut{"WindowDestroyed", true,
               [](auto&, SDL_Window*& window, XScreen&) {
                 SDL_DestroyWindow(window);
                 window = nullptr;
                 return true;
               }},
        WayOut{"Iconified", true,
               [](auto&, SDL_Window*& window, XScreen& x) {
                 x.Iconify(window);
                 return true;
               }},
        WayOut{"FocusTakenByAnotherWindow", true,
               [](auto&, SDL_Window*&, XScreen& x) { return x.FocusAnotherWindow(); }}),
    [](const auto& c) { return c.param.name; });

// Every way back into full-screen the viewer has: F11 from a window, and a lost display taken
// again. Each must find the desktop's mode as the desktop had it, not the mode it left itself.
class Sdl2DisplayReEntry;
struct ReEntry {
  std::string name;
  std::function<bool(Sdl2DisplayReEntry&)> leaveAndEnterAgain;
};
void PrintTo(const ReEntry& c, std::ostream* out) { *out << c.name; }

class Sdl2DisplayReEntry : public Sdl2DisplayTest, public testing::WithParamInterface<ReEntry> {
 public:
  static constexpr DisplayMode kOther{kOtherModeWidth, kOtherModeHeight, 60};

  ::testing::AssertionResult EnterOther() {
    if (display_->EnterFullscreen(Hwnd(), kOther) != S_OK) return ::testing::AssertionFailure() << "not entered";
    if (!OutputShows(kOtherModeWidth, kOtherModeHeight)) return ::testing::AssertionFailure() << "no mode switch";
    return PresentUntilFocused(TestFrame(kOther.width, kOther.height, 40));
  }
  bool ToWindow() {
    return display_->EnterWindowed(Hwnd()) == S_OK && OutputShows(x_->Width(), x_->Height());
  }
  bool LoseAndTakeAgain() {
    const Picture32 frame = TestFrame(kOther.width, kOther.height, 41);
    x_->Iconify(window_);
    if (!WaitFor([&] { return display_->PresentFrame(frame.View()) == D3DERR_DEVICELOST; }, 10s)) return false;
    if (!OutputShows(x_->Width(), x_->Height())) return false;
    SDL_RestoreWindow(window_);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    return WaitFor([&] { return display_->CanRestore() && display_->Restore(); }, 10s);
  }
};

TEST_P(Sdl2DisplayReEntry, TheDesktopsModeComesBackAfterEachWayIn) {
  ASSERT_TRUE(SdlVideoForTheProgram::otherMode()) << "the X server took no second mode";
  ASSERT_NO_FATAL_FAILURE(StartHidden());
  ASSERT_TRUE(EnterOther());
  ASSERT_TRUE(GetParam().leaveAndEnterAgain(*this));
  ASSERT_TRUE(EnterOther());
  ASSERT_TRUE(ToWindow()) << "left at " << x_->OutputMode().width << "x" << x_->OutputMode().height;
  ASSERT_TRUE(EnterOther());
  display_.reset();
  EXPECT_TRUE(OutputShows(x_->Width(), x_->Height()))
      << "left at " << x_->OutputMode().width << "x" << x_->OutputMode().height;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Sdl2DisplayReEntry,
    testing::Values(ReEntry{"WindowAndBack", [](auto& fixture) { return fixture.ToWindow(); }},
                    ReEntry{"LostAndTakenAgain", [](auto& fixture) { return fixture.LoseAndTakeAgain(); }},
                    ReEntry{"EnteredTwice", [](auto&) { return true; }}),
    [](const auto& c) { return c.param.name; });

// The other viewer of the next test, run as a program of its own: it takes the display in the
// same mode while the first still holds it, shows frames until it has the focus, and ends.
constexpr const char* kSecondViewer = "QM_TEST_SECOND_VIEWER";

TEST_F(Sdl2DisplayTest, SecondViewer) {
  if (std::getenv(kSecondViewer) == nullptr) GTEST_SKIP() << "run by Sdl2DisplayTwoViewers";
  ASSERT_NO_FATAL_FAILURE(StartHidden());
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), {kOtherModeWidth, kOtherModeHeight, 60}), S_OK);
  const Picture32 frame = TestFrame(kOtherModeWidth, kOtherModeHeight, 22);
  ASSERT_TRUE(PresentUntilFocused(frame));
  for (int i = 0; i < 30; ++i) ASSERT_EQ(display_->PresentFrame(frame.View()), S_OK);
}

class Sdl2DisplayTwoViewers : public Sdl2DisplayTest, public testing::WithParamInterface<bool> {};

// The second takes the display in the first one's mode: what it finds is not the desktop's.
TEST_P(Sdl2DisplayTwoViewers, LeaveTheDesktopsMode) {
  const bool firstEndsFirst = GetParam();
  ASSERT_TRUE(SdlVideoForTheProgram::otherMode()) << "the X server took no second mode";
  ASSERT_NO_FATAL_FAILURE(StartHidden());
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), {kOtherModeWidth, kOtherModeHeight, 60}), S_OK);
  const Picture32 frame = TestFrame(kOtherModeWidth, kOtherModeHeight, 23);
  ASSERT_TRUE(PresentUntilFocused(frame));

  qmtest::RunOptions second;
  second.arguments = {"/proc/self/exe", "--gtest_filter=Sdl2DisplayTest.SecondViewer"};
  second.environment = {std::string(kSecondViewer) + "=1"};
  second.deadline = 60s;
  qmtest::Child child = qmtest::Spawn(second);
  ASSERT_TRUE(child.outcome.started);
  // The second takes the focus, and with it the display.
  EXPECT_TRUE(WaitFor([&] { return display_->PresentFrame(frame.View()) != S_OK; }, 20s));
  if (firstEndsFirst) display_.reset();
  const qmtest::RunOutcome outcome = qmtest::Collect(child, 60s);
  EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.Describe() << outcome.out;
  display_.reset();

  EXPECT_TRUE(WaitFor([&] {
    const XScreen::Size size = x_->OutputMode();
    return size.width == x_->Width() && size.height == x_->Height();
  }, 10s)) << "left at " << x_->OutputMode().width << "x" << x_->OutputMode().height;
}

INSTANTIATE_TEST_SUITE_P(Orders, Sdl2DisplayTwoViewers, testing::Bool(),
                         [](const auto& c) { return c.param ? "FirstEndsFirst" : "SecondEndsFirst"; });

std::uint64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// How long the threads of a process (or one thread) have waited for a processor while they were
// ready to run, in all, from the kernel's scheduler statistics; 0 where the kernel keeps none,
// which excuses nothing.
std::uint64_t RunQueueWaitMicroseconds(const std::filesystem::path& task) {
  std::uint64_t waited = 0;
  const auto add = [&](const std::filesystem::path& stats) {
    std::ifstream in(stats);
    std::uint64_t running = 0, waiting = 0;
    if (in >> running >> waiting) waited += waiting / 1000u;
  };
  std::error_code error;
  if (std::filesystem::is_directory(task / "task", error)) {
    for (const auto& thread : std::filesystem::directory_iterator(task / "task", error)) add(thread.path() / "schedstat");
  } else {
    add(task / "schedstat");
  }
  return waited;
}

// The default way on an X server with Present and no GPU: each frame on the screen, pixel for
// pixel, when its present returns, both pictures in turn, on consecutive refreshes of the
// server's counter as the server itself reports them to another client, and counted by it.
TEST_F(Sdl2DisplayTest, PresentShowsEachFrameOnTheNextRefreshOfTheDisplayCounter) {
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(60)), S_OK);
  EXPECT_EQ(display_->Presenter().rfind("X11 Present: ", 0), 0u) << display_->Presenter();
  const Picture32 a = TestFrame(ScreenWidth(), ScreenHeight(), 31);
  const Picture32 b = TestFrame(ScreenWidth(), ScreenHeight(), 32);
  ASSERT_TRUE(PresentUntilFocused(a));
  const std::vector<std::uint32_t> rgbA = a.Rgb();
  const std::vector<std::uint32_t> rgbB = b.Rgb();
  ASSERT_TRUE(WaitFor([&] { return display_->PresentFrame(a.View(1)) == S_OK && x_->Capture() == rgbA; }, 10s));
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    for (const auto* frame : {&b, &a}) {
      ASSERT_EQ(display_->PresentFrame(frame->View(frame == &a ? 1 : 2)), S_OK);
      const std::vector<std::uint32_t> shot = x_->Capture();
      const std::vector<std::uint32_t>& expected = frame == &a ? rgbA : rgbB;
      ASSERT_TRUE(shot == expected) << Difference(shot, expected, x_->Width());
    }
  }

  ASSERT_TRUE(x_->WatchPresents(window_));
  // Each present asks for the refresh after the one the frame before was shown on. A skipped
  // refresh is the presenter's unless the present was asked for too late for it: the time from
  // asking to the start of that refresh, less the time this thread and the X server spent ready
  // to run but waiting for a processor meanwhile (a busy machine, which no presenter can help),
  // left less than half a refresh. Half, because a counter may name the refresh nearest a
  // report's time, as Xvfb's does, and so count a frame late by less than that as on time.
  const std::filesystem::path server = "/proc/" + std::to_string(x_->ServerProcess());
  ASSERT_NE(server, "/proc/0");
  constexpr std::size_t kFrames = 120;
  struct Asked {
    std::uint64_t at = 0;  // microseconds of CLOCK_MONOTONIC, the server's UST clock
    std::uint64_t heldBack = 0;
  };
  std::vector<Asked> asked(kFrames);
  x_->ShownRefreshes();
  for (std::size_t i = 0; i < kFrames; ++i) {
    const std::uint64_t waitedBefore =
        RunQueueWaitMicroseconds("/proc/thread-self") + RunQueueWaitMicroseconds(server);
    asked[i].at = MonotonicMicroseconds();
    ASSERT_EQ(display_->PresentFrame((i % 2 ? a : b).View(i % 2 ? 1 : 2)), S_OK);
    asked[i].heldBack =
        RunQueueWaitMicroseconds("/proc/thread-self") + RunQueueWaitMicroseconds(server) - waitedBefore;
  }
  const std::vector<XScreen::Shown> shown = x_->ShownRefreshes();
  ASSERT_EQ(shown.size(), kFrames);
  ASSERT_GT(shown.back().msc, shown.front().msc);
  const double period =
      static_cast<double>(shown.back().ust - shown.front().ust) / static_cast<double>(shown.back().msc - shown.front().msc);
  EXPECT_NEAR(period, 1e6 / 60, 1e6 / 60 / 100);
  // A report is stamped when the server gets to it, late by whatever held the server back then,
  // never much early; so a refresh's start is taken from the counter's grid instead, laid through
  // the least late report of each half of the run.
  std::size_t firstHalf = 0, secondHalf = kFrames / 2;
  const auto offset = [&](std::size_t i) {
    return static_cast<double>(shown[i].ust - shown.front().ust) -
           static_cast<double>(shown[i].msc - shown.front().msc) * period;
  };
  for (std::size_t i = 0; i < kFrames; ++i) {
    if (i > 0) {
      ASSERT_GT(shown[i].msc, shown[i - 1].msc) << "frame " << i;
    }
    std::size_t& least = i < kFrames / 2 ? firstHalf : secondHalf;
    if (offset(i) < offset(least)) least = i;
  }
  const double gridPeriod = period + (offset(secondHalf) - offset(firstHalf)) /
                                         static_cast<double>(shown[secondHalf].msc - shown[firstHalf].msc);
  const auto refreshBegins = [&](std::uint64_t msc) {
    return static_cast<double>(shown[firstHalf].ust) +
           (static_cast<double>(msc) - static_cast<double>(shown[firstHalf].msc)) * gridPeriod;
  };
  std::size_t excused = 0;
  for (std::size_t i = 1; i < kFrames; ++i) {
    if (shown[i].msc == shown[i - 1].msc + 1) continue;
    const double nextBegan = refreshBegins(shown[i - 1].msc + 1);
    const double left = nextBegan - static_cast<double>(asked[i].at) - static_cast<double>(asked[i].heldBack);
    EXPECT_LT(left, period / 2) << "frame " << i << " was shown on refresh " << shown[i].msc << " after "
                                << shown[i - 1].msc << ", though asked for " << nextBegan - static_cast<double>(asked[i].at)
                                << " us before refresh " << shown[i - 1].msc + 1 << " began, with "
                                << asked[i].heldBack << " us held back";
    ++excused;
  }
  ASSERT_LT(excused, kFrames / 4) << "the process was held back too often to measure";
  const FrameCounts counts = display_->Counts();
  EXPECT_EQ(counts.clock, FrameClock::kDisplayCounter);
  EXPECT_EQ(display_->Presenter().rfind("X11 Present: the display counter runs at ", 0), 0u) << display_->Presenter();
}

struct CounterRate {
  UINT rate;
  FrameClock clock;
  std::string presenter;  // the start of the description after the counter was judged
};
void PrintTo(const CounterRate& c, std::ostream* out) { *out << c.rate << " Hz"; }

class Sdl2DisplayCounterRate : public Sdl2DisplayTest, public testing::WithParamInterface<CounterRate> {};

// Xvfb's counter runs at 60 Hz whatever the mode says: under a 75 Hz mode the timer takes over.
TEST_P(Sdl2DisplayCounterRate, PresentStaysOnlyWhereTheCounterKeepsTheModesRate) {
  const CounterRate& c = GetParam();
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(c.rate)), S_OK);
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 33);
  for (std::size_t i = 0; i < kCounterSamples + 10; ++i) ASSERT_EQ(display_->PresentFrame(frame.View(1)), S_OK);
  EXPECT_EQ(display_->Counts().clock, c.clock);
  EXPECT_EQ(display_->Presenter().rfind(c.presenter, 0), 0u) << display_->Presenter();
  EXPECT_EQ(display_->Counts().presented, kCounterSamples + 10);
}

INSTANTIATE_TEST_SUITE_P(Rates, Sdl2DisplayCounterRate,
                         testing::Values(CounterRate{60, FrameClock::kDisplayCounter, "X11 Present: the display counter runs at "},
                                         CounterRate{75, FrameClock::kTimer, "X11 pixmaps: the display counter runs at "}),
                         [](const auto& c) { return std::to_string(c.param.rate) + "Hz"; });

struct CounterStart {
  const char* name;
  UINT rate;
  std::chrono::milliseconds beforeFirstFrame;
  // The X server stopped this long right after the display was taken, so that the refreshes asked
  // for meanwhile are reported late, several naming the refresh the server came back on.
  std::chrono::milliseconds serverStopped;
  std::size_t fewestShownByPresent;
  std::size_t mostShownByPresent;
  FrameClock clock;
  std::string presenter;  // the start of the description after the counter was judged
};
void PrintTo(const CounterStart& c, std::ostream* out) { *out << c.name; }

class Sdl2DisplayCounterStart : public Sdl2DisplayTest, public testing::WithParamInterface<CounterStart> {};

// Under a 144 or 240 Hz mode, Xvfb's 60 Hz counter would keep each frame it paces up for more
// than two of the mode's refreshes. Its refreshes are measured from the moment the display is
// taken, and the timer paces the frames until three of them tell the counter near the mode's
// rate: a counter far off it paces no frame, and where the first frame comes after the eighth
// refresh, it is given up before that frame. A counter that keeps the mode's rate paces all but
// the frames of its first refreshes (two, or a few more where the server reports them late).
TEST_P(Sdl2DisplayCounterStart, ACounterPacesFramesOnlyOnceItsRefreshesTellItNearTheModesRate) {
  const CounterStart& c = GetParam();
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(c.rate)), S_OK);
  ASSERT_TRUE(x_->WatchPresents(window_));
  x_->ShownRefreshes();
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 34);
  if (c.serverStopped.count() > 0) {
    const int server = x_->ServerProcess();
    ASSERT_NE(server, 0);
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    std::this_thread::sleep_for(c.serverStopped);
    ASSERT_EQ(kill(server, SIGCONT), 0);
  }
  std::this_thread::sleep_for(c.beforeFirstFrame);
  ASSERT_EQ(display_->PresentFrame(frame.View(1)), S_OK);
  if (c.beforeFirstFrame.count() > 0) {
    EXPECT_EQ(display_->Presenter().rfind(c.presenter, 0), 0u) << display_->Presenter();
  }
  for (std::size_t i = 1; i < kCounterSamples + 10; ++i) ASSERT_EQ(display_->PresentFrame(frame.View(1)), S_OK);
  const std::size_t byPresent = x_->ShownRefreshes().size();
  EXPECT_GE(byPresent, c.fewestShownByPresent);
  EXPECT_LE(byPresent, c.mostShownByPresent);
  EXPECT_EQ(display_->Counts().clock, c.clock);
  EXPECT_EQ(display_->Presenter().rfind(c.presenter, 0), 0u) << display_->Presenter();
}

// After half a second the server has long reported the eight refreshes a verdict on a counter far
// off the mode's rate needs, however busy it was.
INSTANTIATE_TEST_SUITE_P(
    Rates, Sdl2DisplayCounterStart,
    testing::Values(
        CounterStart{"At144HzAtOnce", 144, std::chrono::milliseconds(0), std::chrono::milliseconds(0), 0, 0,
                     FrameClock::kTimer, "X11 pixmaps: the display counter runs at "},
        CounterStart{"At144HzWithTheServerHeldBack", 144, std::chrono::milliseconds(0), std::chrono::milliseconds(100), 0,
                     0, FrameClock::kTimer, "X11 pixmaps: the display counter runs at "},
        CounterStart{"At240HzAtOnce", 240, std::chrono::milliseconds(0), std::chrono::milliseconds(0), 0, 0, FrameClock::kTimer,
                     "X11 pixmaps: the display counter runs at "},
        CounterStart{"At144HzAfterHalfASecond", 144, std::chrono::milliseconds(500), std::chrono::milliseconds(0), 0, 0,
                     FrameClock::kTimer,
                     "X11 pixmaps: the display counter runs at "},
        CounterStart{"At60HzAtOnce", 60, std::chrono::milliseconds(0), std::chrono::milliseconds(0), kCounterSamples,
                     kCounterSamples + 10,
                     FrameClock::kDisplayCounter, "X11 Present: the display counter runs at "}),
    [](const auto& c) { return std::string(c.param.name); });

class Sdl2DisplayPacing : public Sdl2DisplayTest, public testing::WithParamInterface<UINT> {};

// A behaviour check of the pacing rather than a benchmark. It measures once the display has
// settled on how it paces: the display's counter is judged over its first kCounterSamples
// refreshes (under a mode it does not keep, the timer takes over then), and a pacer that may
// trust the driver's vsync judges it over its warm-up and probe frames. A refresh the display
// counts as missed (an interval over one and a half periods: the process was held back, and the
// pacer starts a new grid) ends a stretch; the mean over the longest stretch is the pacer's.
TEST_P(Sdl2DisplayPacing, MeanRateIsTheModesWithinOnePercent) {
  const UINT rate = GetParam();
  ASSERT_EQ(display_->EnterFullscreen(Hwnd(), ScreenMode(rate)), S_OK);
  const Picture32 frame = TestFrame(ScreenWidth(), ScreenHeight(), 8);
  const std::size_t settling = kCounterSamples + FramePacer::kWarmupFrames + FramePacer::kProbeFrames;
  for (std::size_t i = 0; i < settling; ++i) ASSERT_EQ(display_->PresentFrame(frame.View()), S_OK);

  constexpr std::size_t kFrames = 300;
  constexpr std::size_t kShortestStretch = 120;
  const double wanted = 1.0 / rate;
  const std::filesystem::path server = "/proc/" + std::to_string(x_->ServerProcess());
  ASSERT_NE(server, "/proc/0");
  const auto heldBack = [&] { return RunQueueWaitMicroseconds("/proc/thread-self") + RunQueueWaitMicroseconds(server); };
  std::vector<Clock::time_point> shown;
  std::vector<std::uint64_t> waited;
  shown.push_back(Clock::now());
  waited.push_back(heldBack());
  for (std::size_t i = 0; i < kFrames; ++i) {
    ASSERT_EQ(display_->PresentFrame(frame.View()), S_OK);
    shown.push_back(Clock::now());
    waited.push_back(heldBack());
  }
  std::size_t longest = 0, longestEnd = 0, start = 0, breaks = 0, unexplained = 0;
  for (std::size_t i = 1; i < shown.size(); ++i) {
    if (std::chrono::duration<double>(shown[i] - shown[i - 1]).count() > 1.5 * wanted) {
      start = i;
      ++breaks;
      // Waiting for a processor for half a refresh or more explains a late frame; anything
      // else is the pacer's.
      if (static_cast<double>(waited[i] - waited[i - 1]) < 0.5e6 * wanted) ++unexplained;
    }
    if (i - start > longest) longest = i - start, longestEnd = i;
  }
  if (longest < kShortestStretch && unexplained == 0) {
    GTEST_SKIP() << "the machine held the process back " << breaks << " times in " << kFrames
                 << " frames: no stretch of " << kShortestStretch << " to measure";
  }
  ASSERT_GE(longest, kShortestStretch) << breaks << " late frames, " << unexplained
                                       << " of them while the process was not held back";
  const double mean =
      std::chrono::duration<double>(shown[longestEnd] - shown[longestEnd - longest]).count() / static_cast<double>(longest);
  EXPECT_NEAR(mean, wanted, wanted / 100) << "wanted " << rate << " Hz, measured " << 1.0 / mean << " Hz over "
                                          << longest << " frames";
}

INSTANTIATE_TEST_SUITE_P(Rates, Sdl2DisplayPacing, testing::Values(60u, 75u),
                         [](const auto& c) { return std::to_string(c.param) + "Hz"; });

}  // namespace
}  // namespace d3d9
