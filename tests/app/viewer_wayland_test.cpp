// The built viewer on Wayland: a private weston (tests/support/with-weston) whose x11 backend
// draws its one output into a window covering the Xvfb screen, so the output is read back from the
// X server pixel for pixel and keys are typed into weston's window with XTest, which weston hands
// to the viewer. The viewer gets no DISPLAY, so SDL takes its Wayland driver. Weston's headless
// backend would need no X server, but SDL 2.26 crashes at start-up on it (it offers no seat).
#include <SDL.h>
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/vcl/message_box.h"
#include "screen/screen_file.h"
#include "screen/settings.h"
#include "tests/support/process/process_events.h"
#include "tests/support/reference/reference_frame.h"
#include "tests/support/viewer/viewer_process.h"
#include "tests/support/x11/x_client.h"

namespace {

using namespace std::chrono_literals;
using qmtest::ViewerProcess;
using qmtest::WaitFor;

const std::vector<std::string> kBothScreens = {"texture0.$c", "texture1.$c"};

// The names of the viewer's threads, as the kernel has them.
std::vector<std::string> ThreadNames(pid_t pid) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

// Mesa's libraries mapped into a process: its EGL and GLX, its drivers and the LLVM they run on.
std::set<std::string> MesaLibraries(const std::string& maps) {
  std::set<std::string> found;
  std::ifstream in(maps);
  for (std::string line; std::getline(in, line);) {
    const std::string name = line.substr(line.find_last_of('/') + 1);
    for (const char* mesa : {"libEGL_mesa", "libGLX_mesa", "_dri.so", "libLLVM", "libgallium", "libvulkan_"}) {
      if (name.find(mesa) != std::string::npos) found.insert(name);
    }
  }
  return found;
}

// What SDL's Wayland driver brings into any program for a window asked for nothing of OpenGL.
// SDL 2.26 loads OpenGL for every Wayland window that is not a Vulkan one (Wayland_CreateWindow
// calls SDL_GL_LoadLibrary and gives the window an EGL surface); no hint, and no flag but
// SDL_WINDOW_VULKAN, keeps it from that. A later SDL that does not leaves this empty, and the
// viewer then has to run with no Mesa library at all.
std::set<std::string> MesaOfAPlainSdlWindow() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return {};
  std::set<std::string> mapped;
  if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN)) {
    mapped = MesaLibraries("/proc/self/maps");
    SDL_DestroyWindow(window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return mapped;
}

std::string Differences(const std::vector<std::uint32_t>& shot, const std::vector<std::uint32_t>& expected,
                        std::size_t width) {
  if (shot.size() != expected.size()) return "size";
  std::size_t count = 0, first = 0;
  for (std::size_t i = 0; i < shot.size(); ++i) {
    if (shot[i] != expected[i] && count++ == 0) first = i;
  }
  if (count == 0) return "no pixel";
  return std::to_string(count) + " pixels, the first at (" + std::to_string(first % width) + ", " +
         std::to_string(first / width) + ")";
}

class ViewerOnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "run under tests/support/with-xvfb ... with-weston";
    ASSERT_TRUE(x_.Open()) << "no X server for weston to draw into";
    settings_.width = static_cast<std::uint16_t>(x_.Width());
    settings_.height = static_cast<std::uint16_t>(x_.Height());
    const ScreenImage screen0 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture0.$c");
    const ScreenImage screen1 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture1.$c");
    pictures_ = reference::ExpectedViewPictures(screen0, screen1, settings_);
    for (auto* picture : {&pictures_.a, &pictures_.b, &pictures_.mix}) {
      for (auto& pixel : picture->pixels) pixel &= 0xFFFFFFu;
    }
  }

  // Without DISPLAY, so that SDL has only Wayland to take.
  bool Start(ViewerProcess& viewer, const std::vector<std::string>& extra = {}) {
    return viewer.Start({"DISPLAY"}, extra);
  }

  // Weston draws its pointer into the output (an X server leaves its cursor out of a read-back):
  // the pointer goes to the bottom right corner, black in every picture of the sample pair, and
  // that corner is left out of the comparisons.
  static constexpr int kPointerCorner = 32;
  void PointerToTheCorner() {
    // Weston moves its own pointer by the distance the X pointer moved: from one corner of the
    // screen to the other, it reaches the far corner wherever it was.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{x_.Width() - 1, x_.Height() - 1}}) {
      XTestFakeMotionEvent(x_.Dpy(), -1, x, y, 0);
      XSync(x_.Dpy(), False);
      std::this_thread::sleep_for(50ms);
    }
  }
  char Name(std::vector<std::uint32_t>& screen) const {
    const auto width = static_cast<std::size_t>(x_.Width());
    const auto height = static_cast<std::size_t>(x_.Height());
    if (screen.size() != width * height) return '?';
    for (std::size_t y = height - kPointerCorner; y < height; ++y) {
      for (std::size_t x = width - kPointerCorner; x < width; ++x) screen[y * width + x] = pictures_.a.pixels[y * width + x];
    }
    return pictures_.Name(screen);
  }

  // Weston's output read back until it has shown each of the named pictures whole.
  ::testing::AssertionResult Shows(const std::string& wanted, ViewerProcess& viewer) {
    std::string seen;
    std::vector<std::uint32_t> screen;
    PointerToTheCorner();
    const bool all = WaitFor(
        [&] {
          if (!x_.Grab(screen)) return false;
          const char name = Name(screen);
          if (name != '?' && seen.find(name) == std::string::npos) seen += name;
          for (char c : wanted) {
            if (seen.find(c) == std::string::npos) return false;
          }
          return true;
        },
        20s);
    if (all) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wanted " << wanted << ", seen \"" << seen << "\"; the last read-back differs from A in "
                                         << Differences(screen, pictures_.a.pixels, static_cast<std::size_t>(x_.Width())) << "; stderr: " << viewer.Stderr();
  }

  // Only the named picture, for a run of read-backs.
  ::testing::AssertionResult ShowsSteadily(char wanted, ViewerProcess& viewer) {
    if (::testing::AssertionResult shown = Shows(std::string(1, wanted), viewer); !shown) return shown;
    std::vector<std::uint32_t> screen;
    for (int grab = 0; grab < 20; ++grab) {
      if (!x_.Grab(screen) || Name(screen) != wanted) {
        return ::testing::AssertionFailure() << wanted << " did not stay, read-back " << grab;
      }
    }
    return ::testing::AssertionSuccess();
  }

  qmtest::XClient x_{qmtest::XErrors::IgnoreAll};
  ViewerSettings settings_;
  reference::ViewPictures pictures_;
};

// Start-up full-screen, both pictures in turn, Tab for the mix and back, Esc: through shared
// memory on the surface, with no OpenGL rasteriser thread.
TEST_F(ViewerOnWayland, ShowsBothPicturesTheMixOnTabAndEndsOnEsc) {
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(settings_.width, settings_.height, 60), kBothScreens);
  ASSERT_TRUE(Start(viewer, {"QM_DEBUG_PRESENTER=1"}));
  ASSERT_TRUE(Shows("AB", viewer));
  EXPECT_NE(viewer.Stderr().find("display presenter: Wayland shared memory: no GPU device"), std::string::npos)
      << viewer.Stderr();
  // Nothing of Mesa beyond what SDL loads for every Wayland window; no OpenGL context is made on
  // it, so no rasteriser runs.
  const std::set<std::string> sdlsOwn = MesaOfAPlainSdlWindow();
  for (const std::string& name : MesaLibraries("/proc/" + std::to_string(viewer.Pid()) + "/maps")) {
    EXPECT_TRUE(sdlsOwn.contains(name)) << name << " is mapped, beyond what SDL loads for any window";
  }
  for (const std::string& name : ThreadNames(viewer.Pid())) EXPECT_EQ(name.find("llvmpipe"), std::string::npos) << name;

  x_.Tap(XK_Tab);
  EXPECT_TRUE(ShowsSteadily('M', viewer));
  x_.Tap(XK_Tab);
  EXPECT_TRUE(Shows("AB", viewer));

  x_.Tap(XK_Escape);
  const std::optional<int> status = viewer.WaitExit(2s);
  ASSERT_TRUE(status.has_value()) << "still running after Esc; stderr: " << viewer.Stderr();
  EXPECT_EQ(*status, 0) << viewer.Stderr();
}

TEST_F(ViewerOnWayland, SigtermEndsItPromptlyAndReachesTheParent) {
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(settings_.width, settings_.height, 60), kBothScreens);
  ASSERT_TRUE(Start(viewer));
  ASSERT_TRUE(Shows("AB", viewer));
  ASSERT_EQ(kill(viewer.Pid(), SIGTERM), 0);
  const std::optional<int> status = viewer.WaitExit(5s);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after SIGTERM; stderr: " << viewer.Stderr();
  EXPECT_EQ(*status, 128 + SIGTERM) << viewer.Stderr();
}

// ---- F11 ----

class ViewerF11OnWayland : public ViewerOnWayland {
 protected:
  struct Place {
    int x = 0, y = 0;
  };

  // 'A' or 'B': the read-back shows that picture, of the output's size, with its corner at the
  // place, wherever it stands on the output but the pointer's corner; '?' otherwise.
  char ShownAt(const std::vector<std::uint32_t>& screen, Place at) const {
    const int width = x_.Width(), height = x_.Height();
    if (screen.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return '?';
    for (const auto& [name, picture] : {std::pair{'A', &pictures_.a}, std::pair{'B', &pictures_.b}}) {
      bool same = true;
      for (int y = std::max(0, at.y); y < std::min(height, at.y + height) && same; ++y) {
        for (int x = std::max(0, at.x); x < std::min(width, at.x + width) && same; ++x) {
          if (x >= width - kPointerCorner && y >= height - kPointerCorner) continue;
          same = (screen[static_cast<std::size_t>(y * width + x)] & 0xFFFFFFu) ==
                 picture->pixels[static_cast<std::size_t>((y - at.y) * width + (x - at.x))];
        }
      }
      if (same) return name;
    }
    return '?';
  }

  // Where the compositor put the picture: the place of a run of pixels that tells A from B.
  std::optional<Place> Find(const std::vector<std::uint32_t>& screen) const {
    const int width = x_.Width(), height = x_.Height();
    constexpr int kRun = 24;
    for (int py = 0; py < height; ++py) {
      for (int px = 0; px + kRun <= width / 2; ++px) {
        const std::size_t at = static_cast<std::size_t>(py * width + px);
        if (pictures_.a.pixels[at] == pictures_.b.pixels[at] || pictures_.a.pixels[at] == 0) continue;
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width - kRun; ++x) {
            for (const auto* picture : {&pictures_.a, &pictures_.b}) {
              bool same = true;
              for (int k = 0; k < kRun && same; ++k) {
                same = (screen[static_cast<std::size_t>(y * width + x + k)] & 0xFFFFFFu) == picture->pixels[at + static_cast<std::size_t>(k)];
              }
              const Place place{x - px, y - py};
              if (same && ShownAt(screen, place) != '?') return place;
            }
          }
        }
        return std::nullopt;
      }
    }
    return std::nullopt;
  }
};

// F11 both ways: every read-back of the output shows the old picture where it stood or the new
// one where it stands, never an empty, black or half-drawn surface, and the pictures run on after.
TEST_F(ViewerF11OnWayland, EveryReadBackShowsTheOldPictureOrTheNewOne) {
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(settings_.width, settings_.height, 60), kBothScreens);
  ASSERT_TRUE(Start(viewer));
  ASSERT_TRUE(Shows("AB", viewer));
  Place old;  // full-screen: the output's corner
  for (int turn = 0; turn < 4; ++turn) {
    PointerToTheCorner();
    std::vector<std::vector<std::uint32_t>> grabs;
    std::vector<double> times;
    const auto tapped = std::chrono::steady_clock::now();
    x_.Tap(XK_F11);
    while (std::chrono::steady_clock::now() - tapped < 1500ms) {
      std::vector<std::uint32_t> screen;
      if (!x_.Grab(screen)) continue;
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tapped).count());
      grabs.push_back(std::move(screen));
    }
    ASSERT_FALSE(grabs.empty());
    const std::optional<Place> now = Find(grabs.back());
    ASSERT_TRUE(now.has_value()) << "switch " << turn << ": no picture on the output at its end; stderr: " << viewer.Stderr();
    std::string timeline;
    std::size_t neither = 0;
    for (std::size_t i = 0; i < grabs.size(); ++i) {
      const char shown = ShownAt(grabs[i], *now) != '?' ? 'n' : ShownAt(grabs[i], old) != '?' ? 'o' : '?';
      neither += shown == '?';
      timeline += " " + std::to_string(static_cast<int>(times[i])) + ":" + shown;
    }
    EXPECT_EQ(neither, 0u) << "switch " << turn << " (ms after F11: n new, o old, ? neither):" << timeline;
    std::string seen;
    const bool alternates = WaitFor(
        [&] {
          std::vector<std::uint32_t> screen;
          const char name = x_.Grab(screen) ? ShownAt(screen, *now) : '?';
          if (name != '?' && seen.find(name) == std::string::npos) seen += name;
          return seen.size() == 2;
        },
        5s);
    EXPECT_TRUE(alternates) << "switch " << turn << " left \"" << seen << "\" standing; stderr: " << viewer.Stderr();
    old = *now;
  }
  x_.Tap(XK_Escape);
  const std::optional<int> status = viewer.WaitExit(5s);
  ASSERT_TRUE(status.has_value()) << "still running after Esc; stderr: " << viewer.Stderr();
  EXPECT_EQ(*status, 0) << viewer.Stderr();
}

// ---- a window resized ----

class ViewerResizedOnWayland : public ViewerOnWayland {
 protected:
  struct Place {
    int x = 0, y = 0;
  };

  // The pictures of a window whose client area is width x height.
  reference::ViewPictures PicturesOf(int width, int height) const {
    ViewerSettings settings = settings_;
    settings.width = static_cast<std::uint16_t>(width);
    settings.height = static_cast<std::uint16_t>(height);
    reference::ViewPictures pictures = reference::ExpectedViewPictures(
        ReadScreenFile(std::string(QM_BIN_DIR) + "/texture0.$c"), ReadScreenFile(std::string(QM_BIN_DIR) + "/texture1.$c"), settings);
    for (auto* picture : {&pictures.a, &pictures.b}) {
      for (auto& pixel : picture->pixels) pixel &= 0xFFFFFFu;
    }
    return pictures;
  }

  // Whether the picture stands whole at the place, but for the pointer's corner of the output.
  bool At(const std::vector<std::uint32_t>& screen, const reference::Picture32& picture, Place at) const {
    const int width = x_.Width(), height = x_.Height();
    if (at.x < 0 || at.y < 0 || at.x + picture.width > width || at.y + picture.height > height) return false;
    for (int y = 0; y < picture.height; ++y) {
      const auto row = screen.begin() + static_cast<std::ptrdiff_t>(at.y + y) * width + at.x;
      const auto expected = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
      // The columns of the row left of the pointer's corner, where the row crosses it.
      const int compared = at.y + y >= height - kPointerCorner ? std::min(picture.width, width - kPointerCorner - at.x)
                                                               : picture.width;
      if (compared > 0 && !std::equal(row, row + compared, expected)) return false;
    }
    return true;
  }

  // Where the picture stands whole on the output: found by its first pixel that is not black.
  std::optional<Place> Find(const std::vector<std::uint32_t>& screen, const reference::Picture32& picture) const {
    const auto anchor = std::find_if(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t p) { return p != 0; });
    if (anchor == picture.pixels.end()) return std::nullopt;
    const int index = static_cast<int>(anchor - picture.pixels.begin());
    const int ax = index % picture.width, ay = index / picture.width;
    for (std::size_t i = 0; i < screen.size(); ++i) {
      if (screen[i] != *anchor) continue;
      const Place place{static_cast<int>(i % static_cast<std::size_t>(x_.Width())) - ax,
                        static_cast<int>(i / static_cast<std::size_t>(x_.Width())) - ay};
      if (At(screen, picture, place)) return place;
    }
    return std::nullopt;
  }

  // Read-backs until both pictures have stood at one place; that place.
  std::optional<Place> ShowsBoth(const reference::ViewPictures& pictures) {
    std::optional<Place> place;
    bool a = false, b = false;
    std::vector<std::uint32_t> screen;
    WaitFor(
        [&] {
          if (!x_.Grab(screen)) return false;
          for (const auto& [seen, picture] : {std::pair{&a, &pictures.a}, std::pair{&b, &pictures.b}}) {
            const std::optional<Place> found = place && At(screen, *picture, *place) ? place : Find(screen, *picture);
            if (!found) continue;
            if (!place || found->x != place->x || found->y != place->y) a = b = false;
            place = found;
            *seen = true;
          }
          return a && b;
        },
        20s);
    return a && b ? place : std::nullopt;
  }

  // The client area of the maximised window: below weston's panel, the output's width; its top is
  // the first row that is all black (the margin above the picture).
  std::optional<int> MaximisedTop() {
    std::vector<std::uint32_t> screen;
    if (!x_.Grab(screen)) return std::nullopt;
    const auto width = static_cast<std::ptrdiff_t>(x_.Width());
    for (int y = 0; y < x_.Height() / 2; ++y) {
      const auto row = screen.begin() + y * width;
      if (std::all_of(row, row + width, [](std::uint32_t p) { return p == 0; })) return y;
    }
    return std::nullopt;
  }
};

// A window maximised and back (weston's Super+Shift+M): the frames follow the window's size each
// time, the window staying mapped where it stood, and no buffer the viewer showed is destroyed
// before the compositor released it. The viewer's own log of the protocol (WAYLAND_DEBUG) says
// "discarded" for a release that came to a buffer already destroyed.
TEST_F(ViewerResizedOnWayland, FramesFollowTheWindowAndNoBufferGoesBeforeItsRelease) {
  constexpr int kWidth = 640, kHeight = 480;
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(kWidth, kHeight, 60), kBothScreens);
  viewer.SetArguments({"--window"});
  ASSERT_TRUE(Start(viewer, {"WAYLAND_DEBUG=client"}));
  PointerToTheCorner();
  const reference::ViewPictures windowed = PicturesOf(kWidth, kHeight);
  const std::optional<Place> place = ShowsBoth(windowed);
  ASSERT_TRUE(place.has_value()) << "the window's pictures never stood on the output";
  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn);
    x_.Tap(XK_M, {XK_Super_L, XK_Shift_L});
    std::optional<int> top;
    ASSERT_TRUE(WaitFor([&] { return (top = MaximisedTop()).has_value(); }, 10s)) << "the window was never maximised";
    const std::optional<Place> maximised = ShowsBoth(PicturesOf(x_.Width(), x_.Height() - *top));
    ASSERT_TRUE(maximised.has_value()) << "the maximised window's pictures never stood on the output";
    EXPECT_TRUE(maximised->x == 0 && maximised->y == *top) << maximised->x << ", " << maximised->y;
    x_.Tap(XK_M, {XK_Super_L, XK_Shift_L});
    const std::optional<Place> back = ShowsBoth(windowed);
    ASSERT_TRUE(back.has_value()) << "the window's pictures never came back";
    EXPECT_TRUE(back->x == place->x && back->y == place->y) << back->x << ", " << back->y;
  }
  x_.Tap(XK_Escape);
  const std::optional<int> status = viewer.WaitExit(5s);
  ASSERT_TRUE(status.has_value()) << "still running after Esc";
  EXPECT_EQ(*status, 0);
  const std::string log = viewer.Stderr();
  const std::size_t discarded = log.find("discarded wl_buffer@");
  EXPECT_EQ(discarded, std::string::npos) << log.substr(discarded == std::string::npos ? 0 : discarded, 200);
}

// ---- the forms' own message box ----

// A start-up that fails (here: no picture in the FILE given) says why in a box of the forms' own,
// drawn in the compositor's shared memory: SDL's box would be a program it starts (zenity). Read
// back from weston's output pixel for pixel, wherever weston placed it.
class ViewerBoxOnWayland : public ViewerOnWayland {
 protected:
  bool StartWithoutPictures(ViewerProcess& viewer) {
    std::ofstream(viewer.Folder() / "nothing.txt") << "no picture here";
    viewer.SetArguments({(viewer.Folder() / "nothing.txt").string()});
    return Start(viewer);
  }

  // The line the box shows, as standard error has it (after the program's title).
  static std::string BoxText(const std::string& stderrText) {
    const std::size_t line = stderrText.rfind('\n', stderrText.size() - 2);
    const std::string last = stderrText.substr(line == std::string::npos ? 0 : line + 1);
    const std::size_t after = last.find("Quillmesh: ");
    if (after == std::string::npos) return "";
    return last.substr(after + 11, last.size() - after - 12);
  }

  ::testing::AssertionResult ShowsTheBox(ViewerProcess& viewer) {
    if (!WaitFor([&] { return !BoxText(viewer.Stderr()).empty(); }, 20s)) {
      return ::testing::AssertionFailure() << "no line on stderr: " << viewer.Stderr();
    }
    const vcl::MessageBoxLayout layout = vcl::LayOutMessageBox(BoxText(viewer.Stderr()), {x_.Width(), x_.Height()});
    std::vector<std::uint32_t> box(static_cast<std::size_t>(layout.size.x * layout.size.y));
    vcl::DrawMessageBox(layout, {reinterpret_cast<std::uint8_t*>(box.data()), layout.size.x * 4, layout.size.x, layout.size.y});
    PointerToTheCorner();
    std::vector<std::uint32_t> screen;
    const int width = x_.Width(), height = x_.Height();
    const auto boxAt = [&](int left, int top) {
      for (int y = 0; y < layout.size.y; ++y) {
        for (int x = 0; x < layout.size.x; ++x) {
          if ((screen[static_cast<std::size_t>((top + y) * width + left + x)] & 0xFFFFFFu) !=
              box[static_cast<std::size_t>(y * layout.size.x + x)]) {
            return false;
          }
        }
      }
      return true;
    };
    const bool found = WaitFor(
        [&] {
          if (!x_.Grab(screen)) return false;
          for (int top = 0; top + layout.size.y <= height; ++top) {
            for (int left = 0; left + layout.size.x <= width; ++left) {
              if (boxAt(left, top)) return true;
            }
          }
          return false;
        },
        20s);
    if (found) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no " << layout.size.x << "x" << layout.size.y
                                         << " box on the output; stderr: " << viewer.Stderr();
  }

  // Every process the viewer made, as the kernel reported it, once the viewer has ended.
  static ::testing::AssertionResult MadeNoProcess(qmtest::ProcessEvents& events, pid_t viewer) {
    if (!events.CaughtUp(5s)) return ::testing::AssertionFailure() << "the process reports did not come";
    if (!events.Fault().empty()) return ::testing::AssertionFailure() << events.Fault();
    const std::vector<pid_t> made = events.MadeBy(viewer);
    if (made.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the viewer made " << made.size() << " processes";
  }
};

// How the box is ended, and the status the viewer then ends with: 1 after OK, as for any failed
// start-up, and the signal raised again after a stop signal.
struct BoxEnding {
  const char* name;
  KeySym key;  // NoSymbol: SIGTERM
  int status;
};
void PrintTo(const BoxEnding& e, std::ostream* out) { *out << e.name; }

class ViewerBoxEnding : public ViewerBoxOnWayland, public ::testing::WithParamInterface<BoxEnding> {};

TEST_P(ViewerBoxEnding, AFailedStartUpShowsTheFormsOwnBoxAndTheViewerStartsNoProcess) {
  const BoxEnding& ending = GetParam();
  qmtest::ProcessEvents events;
  ASSERT_TRUE(events.Listening()) << events.Fault();
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(settings_.width, settings_.height, 60), kBothScreens);
  ASSERT_TRUE(StartWithoutPictures(viewer));
  ASSERT_TRUE(ShowsTheBox(viewer));
  if (ending.key != NoSymbol) {
    x_.Tap(ending.key);
  } else {
    ASSERT_EQ(kill(viewer.Pid(), SIGTERM), 0);
  }
  const std::optional<int> status = viewer.WaitExit(5s);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after " << ending.name << "; stderr: " << viewer.Stderr();
  EXPECT_EQ(*status, ending.status) << viewer.Stderr();
  EXPECT_TRUE(MadeNoProcess(events, viewer.Pid()));
}

INSTANTIATE_TEST_SUITE_P(Endings, ViewerBoxEnding,
                         ::testing::Values(BoxEnding{"Enter", XK_Return, 1}, BoxEnding{"Esc", XK_Escape, 1},
                                           BoxEnding{"Space", XK_space, 1},
                                           BoxEnding{"Sigterm", NoSymbol, 128 + SIGTERM}),
                         [](const auto& e) { return std::string(e.param.name); });

// Under a driver that is neither X11 nor Wayland (SDL's offscreen one, asked for by name) SDL's
// box would be zenity again: the forms show none, the line on standard error says it, and the
// start-up still ends with status 1.
TEST_F(ViewerBoxOnWayland, UnderAnotherDriverNoBoxAndNoProcess) {
  qmtest::ProcessEvents events;
  ASSERT_TRUE(events.Listening()) << events.Fault();
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(settings_.width, settings_.height, 60), kBothScreens);
  std::ofstream(viewer.Folder() / "nothing.txt") << "no picture here";
  viewer.SetArguments({(viewer.Folder() / "nothing.txt").string()});
  ASSERT_TRUE(viewer.Start({"DISPLAY"}, {"SDL_VIDEODRIVER=offscreen"}));
  const std::optional<int> status = viewer.WaitExit(10s);
  ASSERT_TRUE(status.has_value()) << "still running; stderr: " << viewer.Stderr();
  EXPECT_EQ(*status, 1) << viewer.Stderr();
  EXPECT_FALSE(BoxText(viewer.Stderr()).empty()) << viewer.Stderr();
  EXPECT_TRUE(MadeNoProcess(events, viewer.Pid()));
}

}  // namespace
