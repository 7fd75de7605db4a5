// The built viewer as a user meets it, on the X server of the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "screen/flicker.h"
#include "screen/screen_file.h"
#include "screen/settings.h"
#include "tests/support/reference/reference_frame.h"
#include "tests/support/viewer/viewer_process.h"
#include "tests/support/x11/x_client.h"
#include "tests/support/x11/x_randr.h"

namespace {

using namespace std::chrono_literals;
using qmtest::ViewerProcess;
using qmtest::WaitFor;
using Clock = std::chrono::steady_clock;

// Every X error is ignored: the viewer's windows come and go while the tree is walked.
class XSession : public qmtest::XClient {
 public:
  XSession() : XClient(qmtest::XErrors::IgnoreAll) {}
};

const std::vector<std::string> kBothScreens = {"texture0.$c", "texture1.$c"};

class ViewerOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Open()) << "no X server; run under tests/support/with-xvfb";
    settings_.width = static_cast<std::uint16_t>(x_.Width());
    settings_.height = static_cast<std::uint16_t>(x_.Height());
  }

  std::string Ini() const { return qmtest::SettingsText(settings_.width, settings_.height, 60); }

  void ExpectPictures() {
    const ScreenImage screen0 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture0.$c");
    const ScreenImage screen1 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture1.$c");
    pictureA_ = reference::ExpectedFrame(Picture::A, screen0, screen1, settings_).pixels;
    pictureB_ = reference::ExpectedFrame(Picture::B, screen0, screen1, settings_).pixels;
    for (auto* picture : {&pictureA_, &pictureB_}) {
      for (auto& pixel : *picture) pixel &= 0xFFFFFFu;
    }
    ASSERT_NE(pictureA_, pictureB_) << "the sample pair should hold two different pictures";
  }

  // The viewer's main window: its client window, named by the form's caption. Look it up again
  // when it matters: the window layer may replace the X window when the device takes it over.
  std::optional<Window> MainWindow(pid_t pid) const {
    for (Window window : x_.WindowsOf(pid)) {
      const std::string name = x_.Name(window);
      if (name.rfind("FPS = ", 0) == 0 || name == "Kalvenor_Quillmesh") return window;
    }
    return std::nullopt;
  }

  Window WaitMainWindow(ViewerProcess& viewer) {
    x_.Sync();
    std::optional<Window> window;
    EXPECT_TRUE(WaitFor([&] { return (window = MainWindow(viewer.Pid())).has_value(); }, 20s))
        << "no main window; stderr: " << viewer.Stderr();
    return window.value_or(None);
  }

  // Screens read back until both pictures have been seen whole.
  void ExpectBothPicturesShown(ViewerProcess& viewer) {
    bool seenA = false, seenB = false;
    std::vector<std::uint32_t> screen;
    std::size_t lastMismatchA = 0, lastMismatchB = 0;
    const bool seen = WaitFor(
        [&] {
          if (!x_.Grab(screen)) return false;
          seenA = seenA || screen == pictureA_;
          seenB = seenB || screen == pictureB_;
          lastMismatchA = Mismatches(screen, pictureA_);
          lastMismatchB = Mismatches(screen, pictureB_);
          return seenA && seenB;
        },
        20s);
    EXPECT_TRUE(seen) << "picture A seen: " << seenA << ", picture B seen: " << seenB
                      << "; last screen differs from A in " << lastMismatchA << " and from B in " << lastMismatchB
                      << " pixels; stderr: " << viewer.Stderr();
  }

  void ExpectRateCaption(ViewerProcess& viewer) {
    std::string caption;
    EXPECT_TRUE(WaitFor(
        [&] {
          const std::optional<Window> window = MainWindow(viewer.Pid());
          caption = window ? x_.Name(*window) : "";
          return caption.rfind("FPS = ", 0) == 0;
        },
        10s))
        << "caption: \"" << caption << "\"; stderr: " << viewer.Stderr();
  }

  void ExpectFocus(ViewerProcess& viewer) {
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::optional<Window> window = MainWindow(viewer.Pid());
          return window && x_.FocusedWindow() == *window;
        },
        10s))
        << "the viewer never got the input focus";
  }

  // The screen comes to show exactly `expected` and stays so for a run of read-backs.
  void ExpectSteady(const std::vector<std::uint32_t>& expected, const char* what) {
    std::vector<std::uint32_t> screen;
    std::size_t mismatches = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
          if (!x_.Grab(screen)) return false;
          mismatches = Mismatches(screen, expected);
          return mismatches == 0;
        },
        20s))
        << what << ": the last screen differs in " << mismatches << " pixels";
    for (int grab = 0; grab < 20; ++grab) {
      ASSERT_TRUE(x_.Grab(screen));
      ASSERT_EQ(Mismatches(screen, expected), 0u) << what << " did not stay, read-back " << grab;
    }
  }

  void ExpectCaption(ViewerProcess& viewer, const std::string& view) {
    std::string caption;
    const auto matches = [&] {
      if (caption.rfind("FPS = ", 0) != 0) return false;
      const std::size_t rate = caption.find_first_of("0123456789");
      const std::size_t end = caption.find_first_not_of("0123456789.,", rate);
      return caption.substr(end == std::string::npos ? caption.size() : end) == view;
    };
    EXPECT_TRUE(WaitFor(
        [&] {
          const std::optional<Window> window = MainWindow(viewer.Pid());
          caption = window ? x_.Name(*window) : "";
          return matches();
        },
        10s))
        << "caption: \"" << caption << "\", wanted the rate then \"" << view << "\"";
  }

  // Esc as a user types it, into the window that has the focus.
  void ExpectEscEnds(ViewerProcess& viewer, int expectedStatus = 0) {
    ExpectFocus(viewer);
    x_.Tap(XK_Escape);
    const std::optional<int> status = viewer.WaitExit(1000ms);
    ASSERT_TRUE(status.has_value()) << "still running a second after Esc";
    EXPECT_EQ(*status, expectedStatus) << viewer.Stderr();
  }

  // The main window stands on the whole screen, from its corner.
  void ExpectCoversTheScreen(ViewerProcess& viewer) {
    int x = -1, y = -1, width = 0, height = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          const std::optional<Window> window = MainWindow(viewer.Pid());
          return window && x_.Viewable(*window) && x_.Geometry(*window, &x, &y, &width, &height) && x == 0 &&
                 y == 0 && width == x_.Width() && height == x_.Height();
        },
        10s))
        << "the main window is " << width << "x" << height << " at (" << x << ", " << y << ")";
  }

  // The whole picture on the whole screen, both frames in turn, the rate, and Esc ending it.
  void ExpectTheDesignedRun() {
    ExpectPictures();
    ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
    ASSERT_TRUE(viewer.Start());
    ASSERT_NE(WaitMainWindow(viewer), None);
    ExpectCoversTheScreen(viewer);
    ExpectBothPicturesShown(viewer);
    ExpectRateCaption(viewer);
    ExpectEscEnds(viewer);
  }

  static std::size_t Mismatches(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return a.size() + b.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
  }

  XSession x_;
  ViewerSettings settings_;
  std::vector<std::uint32_t> pictureA_, pictureB_;
};

TEST_F(ViewerOnX, AlternatesBothPicturesShowsRateAndEndsOnEsc) { ExpectTheDesignedRun(); }

TEST_F(ViewerOnX, MissingSecondScreenIsReportedThenTheViewerRunsUnwritten) {
  ViewerProcess viewer(QM_BIN_DIR, Ini(), {"texture0.$c"});
  ASSERT_TRUE(viewer.Start());

  std::optional<Window> box;
  ASSERT_TRUE(WaitFor([&] { return *(box = x_.FindViewableByName("Kalvenor demo Quillmesh")) != None; }, 20s))
      << "no message box; stderr: " << viewer.Stderr();
  ASSERT_TRUE(WaitFor([&] { return viewer.Stderr().find("texture1.$c") != std::string::npos; }, 5s))
      << "stderr: " << viewer.Stderr();

  // The box belongs to the full-screen window that stays on top, so it stands above it and has
  // the focus without anybody's help.
  const std::optional<Window> main = MainWindow(viewer.Pid());
  ASSERT_TRUE(main.has_value());
  EXPECT_TRUE(WaitFor([&] { return x_.StackedAbove(*box, *main); }, 10s)) << "the message box is hidden below the viewer";
  ASSERT_TRUE(WaitFor([&] { return x_.FocusedWindow() == *box; }, 10s)) << "the message box never got the focus";
  x_.Tap(XK_Return);
  ASSERT_TRUE(WaitFor([&] { return !x_.Viewable(*box); }, 10s)) << "the message box stayed";

  ASSERT_NE(WaitMainWindow(viewer), None);
  // Back on screen, full-screen, not iconified.
  ExpectCoversTheScreen(viewer);
  EXPECT_NE(x_.WmState(WaitMainWindow(viewer)), IconicState);
  // Both textures as created: zero, drawn black like the cleared rest of the screen.
  const std::vector<std::uint32_t> black(static_cast<std::size_t>(x_.Width()) * x_.Height(), 0);
  std::vector<std::uint32_t> screen;
  EXPECT_TRUE(WaitFor([&] { return x_.Grab(screen) && screen == black; }, 20s));
  ExpectRateCaption(viewer);
  ExpectEscEnds(viewer, 1);
}

TEST_F(ViewerOnX, IconifyingStopsRenderingForGoodAndTheWindowStays) {
  ExpectPictures();
  ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);
  ExpectBothPicturesShown(viewer);
  ExpectRateCaption(viewer);
  const Window window = WaitMainWindow(viewer);

  x_.Iconify(window);
  ASSERT_TRUE(WaitFor([&] { return x_.WmState(window) == IconicState; }, 10s)) << "the window was not iconified";
  EXPECT_TRUE(viewer.Running());
  EXPECT_TRUE(x_.Exists(window));
  // Nothing to render: the viewer waits for the restore instead of spinning a core. A spinning
  // loop would use the whole second, the waiting one next to nothing.
  const double before = qmtest::CpuSecondsOf(viewer.Pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LT(qmtest::CpuSecondsOf(viewer.Pid()) - before, 0.25) << "CPU seconds in one second while iconified";

  x_.Activate(window);
  ASSERT_TRUE(WaitFor([&] { return x_.WmState(window) == NormalState && x_.Viewable(window); }, 10s))
      << "the window did not come back";

  // Rendering would show the two pictures in turn on every refresh. Once the window manager has
  // redrawn what it uncovered, the screen must stand still; it may keep the last frame shown.
  std::vector<std::uint32_t> previous, screen;
  ASSERT_TRUE(x_.Grab(previous));
  const auto start = Clock::now();
  auto lastChange = start;
  int grabs = 0;
  bool seenA = false, seenB = false;
  WaitFor(
      [&] {
        if (!x_.Grab(screen)) return false;
        ++grabs;
        seenA = seenA || screen == pictureA_;
        seenB = seenB || screen == pictureB_;
        if (screen != previous) lastChange = Clock::now();
        previous.swap(screen);
        return false;
      },
      2000ms);
  EXPECT_FALSE(seenA && seenB) << "the pictures alternated after the window came back";
  EXPECT_GE(Clock::now() - lastChange, 1000ms)
      << "the screen was still changing " << std::chrono::duration<double>(lastChange - start).count()
      << " s after the window came back";
  EXPECT_GT(grabs, 10);
  EXPECT_TRUE(viewer.Running());
  EXPECT_TRUE(x_.Viewable(window));

  ExpectEscEnds(viewer);
}

TEST_F(ViewerOnX, WithRecoverThePictureComesBackAfterIconifyAndRestore) {
  ExpectPictures();
  ViewerProcess viewer(QM_BIN_DIR, Ini() + "recover=1\n", kBothScreens);
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);
  ExpectBothPicturesShown(viewer);
  const Window window = WaitMainWindow(viewer);

  x_.Iconify(window);
  ASSERT_TRUE(WaitFor([&] { return x_.WmState(window) == IconicState; }, 10s)) << "the window was not iconified";
  x_.Activate(window);
  ASSERT_TRUE(WaitFor([&] { return x_.WmState(window) == NormalState && x_.Viewable(window); }, 10s))
      << "the window did not come back";

  ExpectBothPicturesShown(viewer);
  ExpectCaption(viewer, "");
  ExpectEscEnds(viewer);
}

TEST_F(ViewerOnX, KeysShowTheMixEachPictureAloneTheFilterAndTheLineMixing) {
  ExpectPictures();
  ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);
  ExpectBothPicturesShown(viewer);
  ExpectCaption(viewer, "");
  ExpectFocus(viewer);

  const auto frames = [&] {
    const ScreenImage screen0 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture0.$c");
    const ScreenImage screen1 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture1.$c");
    reference::ViewPictures pictures = reference::ExpectedViewPictures(screen0, screen1, settings_);
    for (auto* picture : {&pictures.a, &pictures.b, &pictures.mix})
      for (auto& pixel : picture->pixels) pixel &= 0xFFFFFFu;
    return pictures;
  };

  x_.Tap(XK_Tab);
  ExpectSteady(frames().mix.pixels, "the mix");
  ExpectCaption(viewer, "  mix");
  x_.Tap(XK_1);
  ExpectSteady(pictureA_, "screen A");
  ExpectCaption(viewer, "  screen A");

  // Linear filtering blends texels where the nearest one stood; two more steps come back to it.
  x_.Tap(XK_f);
  std::vector<std::uint32_t> screen;
  EXPECT_TRUE(WaitFor([&] { return x_.Grab(screen) && Mismatches(screen, pictureA_) > 0; }, 10s))
      << "the filter did not change";
  x_.Tap(XK_f);
  x_.Tap(XK_f);
  ExpectSteady(pictureA_, "screen A after the filter came round");

  x_.Tap(XK_2);
  ExpectSteady(pictureB_, "screen B");
  ExpectCaption(viewer, "  screen B");

  // Every other line from the other screen: screen B is built again, and so is the mix.
  settings_.blinkmode = 1;
  x_.Tap(XK_l);
  ExpectSteady(frames().b.pixels, "screen B, every other line from the other screen");
  x_.Tap(XK_Tab);
  ExpectSteady(frames().mix.pixels, "the mix of the lines mixed");

  x_.Tap(XK_0);
  ExpectCaption(viewer, "");
  pictureA_ = frames().a.pixels;
  pictureB_ = frames().b.pixels;
  ExpectBothPicturesShown(viewer);
  ExpectEscEnds(viewer);
}

TEST_F(ViewerOnX, MShowsTheFlickerMapWithItsShareInTheCaptionAndMAgainTheAlternation) {
  ExpectPictures();
  ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);
  ExpectBothPicturesShown(viewer);
  ExpectFocus(viewer);

  const ScreenImage screen0 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture0.$c");
  const ScreenImage screen1 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture1.$c");
  reference::Picture32 a = reference::BuiltPicture(Picture::A, screen0, screen1, settings_);
  reference::Picture32 b = reference::BuiltPicture(Picture::B, screen0, screen1, settings_);
  reference::Picture32 mix = reference::MixedPicture(a, b), map = a;
  const FrameImage screens[] = {a.Image(), b.Image()};
  DrawFlickerMap(screens, mix.Image(), map.Image());
  const FlickerScore score = ScoreFlicker(screens);
  const reference::Picture32 shown =
      reference::PlacedPicture(map, ComputeGeometry(settings_), settings_.width, settings_.height);

  x_.Tap(XK_m);
  ExpectSteady(shown.Rgb(), "the flicker map");
  ExpectCaption(viewer, "  flicker map " + FormatFloat("%.1f", score.visiblePercent) + "% visible");
  x_.Tap(XK_m);
  ExpectCaption(viewer, "");
  ExpectBothPicturesShown(viewer);
  ExpectEscEnds(viewer);
}

TEST_F(ViewerOnX, WindowShowsBothPicturesInAnOrdinaryWindowOfTheSettingsSize) {
  ViewerSettings windowed = settings_;
  windowed.width = 640;
  windowed.height = 480;
  const ScreenImage screen0 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture0.$c");
  const ScreenImage screen1 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture1.$c");
  reference::ViewPictures pictures = reference::ExpectedViewPictures(screen0, screen1, windowed);
  for (auto* picture : {&pictures.a, &pictures.b})
    for (auto& pixel : picture->pixels) pixel &= 0xFFFFFFu;

  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(640, 480, 60) + "window=1\n", kBothScreens);
  ASSERT_TRUE(viewer.Start());
  const Window window = WaitMainWindow(viewer);
  ASSERT_NE(window, None);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(WaitFor([&] { return x_.Geometry(window, &x, &y, &width, &height) && width == 640 && height == 480; }, 10s))
      << "client area " << width << " x " << height;
  EXPECT_TRUE(x_.HasWindowManager());

  // The client area cut out of the screen as read back.
  const auto grabClient = [&](std::vector<std::uint32_t>& area) {
    std::vector<std::uint32_t> screen;
    if (!x_.Geometry(window, &x, &y, &width, &height) || !x_.Grab(screen)) return false;
    if (x < 0 || y < 0 || x + 640 > x_.Width() || y + 480 > x_.Height()) return false;
    area.clear();
    for (int row = 0; row < 480; ++row) {
      const auto first = screen.begin() + static_cast<std::ptrdiff_t>(y + row) * x_.Width() + x;
      area.insert(area.end(), first, first + 640);
    }
    return true;
  };
  bool seenA = false, seenB = false;
  std::vector<std::uint32_t> area;
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!grabClient(area)) return false;
        seenA = seenA || area == pictures.a.pixels;
        seenB = seenB || area == pictures.b.pixels;
        return seenA && seenB;
      },
      20s))
      << "picture A seen: " << seenA << ", picture B seen: " << seenB << "; stderr: " << viewer.Stderr();
  ExpectCaption(viewer, "");
  ExpectEscEnds(viewer);
}

// The sample MGH pair carries border colours: blue behind screen 0, red behind screen 1.
TEST_F(ViewerOnX, BorderFillsTheMarginsWithEachScreensBorderColour) {
  const DisplayGeometry geometry = ComputeGeometry(settings_);
  ASSERT_GT(geometry.Y0, 0) << "needs a screen with margins above and below the picture";
  ViewerProcess viewer(QM_BIN_DIR, Ini(), {});
  viewer.SetArguments({"--border", std::string(QM_BIN_DIR) + "/samples/colour.mg8"});
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);

  // The top margin, every pixel in one colour, or 0 for a row of mixed ones.
  const auto marginColour = [&](const std::vector<std::uint32_t>& screen) -> std::uint32_t {
    const auto width = static_cast<std::size_t>(x_.Width());
    for (std::size_t i = 1; i < width * static_cast<std::size_t>(geometry.Y0); ++i)
      if (screen[i] != screen[0]) return 0;
    return screen[0];
  };
  constexpr std::uint32_t kBlue = 0x0000D8, kRed = 0xD80000, kMixed = 0x9E009E;
  std::vector<std::uint32_t> screen;
  bool blue = false, red = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!x_.Grab(screen)) return false;
        blue = blue || marginColour(screen) == kBlue;
        red = red || marginColour(screen) == kRed;
        return blue && red;
      },
      20s))
      << "blue margin seen: " << blue << ", red: " << red << "; stderr: " << viewer.Stderr();

  ExpectFocus(viewer);
  x_.Tap(XK_Tab);
  EXPECT_TRUE(WaitFor([&] { return x_.Grab(screen) && marginColour(screen) == kMixed; }, 10s))
      << "the mix's margin: " << std::hex << marginColour(screen);
  ExpectEscEnds(viewer);
}

TEST_F(ViewerOnX, StatsPrintsTheFrameAccountingOnceASecond) {
  ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
  viewer.SetArguments({"--stats"});
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);
  const std::regex line(R"(quillmesh: [0-9]+\.[0-9]{2} frames/s, [0-9]+ missed, [0-9]+ doubled, longest [0-9]+\.[0-9] ms, by (display counter|timer|display counter and timer)\n)");
  std::string text;
  // Two lines: the first after a second of frames, the next a second later.
  ASSERT_TRUE(WaitFor(
      [&] {
        text = viewer.Stderr();
        return std::count(text.begin(), text.end(), '\n') >= 2;
      },
      20s))
      << "stderr: " << text;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(text, match, line)) << text;
  ExpectEscEnds(viewer);
}

struct PresenterCase {
  const char* name;
  int rate;
  const char* judged;    // the second line QM_DEBUG_PRESENTER prints, as a pattern
  const char* countedBy;  // what --stats names once the counter is judged
};

class ViewerPresenter : public ViewerOnX, public ::testing::WithParamInterface<PresenterCase> {};

// Xvfb has Present with a counter of its own at 60 Hz: kept under a 60 Hz mode, the timer's under 75.
TEST_P(ViewerPresenter, NamesTheWayAndWhyAndCountsByWhatItChose) {
  const PresenterCase& c = GetParam();
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(settings_.width, settings_.height, c.rate), kBothScreens);
  viewer.SetArguments({"--stats"});
  ASSERT_TRUE(viewer.Start({}, {"QM_DEBUG_PRESENTER=1"}));
  ASSERT_NE(WaitMainWindow(viewer), None);
  // The judging takes the first second; the lines after it name the clock chosen.
  ASSERT_TRUE(WaitFor([&] { return viewer.Stderr().find(std::string(", ") + c.countedBy + "\nquillmesh: ") != std::string::npos; }, 20s))
      << viewer.Stderr();
  const std::string text = viewer.Stderr();
  EXPECT_EQ(text.find("display presenter: X11 Present: no GPU device (/dev/dri/renderD*, /dev/nvidia*): OpenGL could only "
                      "run on the CPU; the X server has Present, its counter to be measured against the mode's rate\n"),
            0u) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(std::string("\ndisplay presenter: ") + c.judged + "\n"))) << text;
  ExpectEscEnds(viewer);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ViewerPresenter,
    ::testing::Values(PresenterCase{"Sixty", 60, "X11 Present: the display counter runs at (59\\.[4-9][0-9]|60\\.[0-5][0-9]) Hz, the mode's rate", "by display counter"},
                      PresenterCase{"SeventyFive", 75,
                                    "X11 pixmaps: the display counter runs at [0-9.]+ Hz, the mode at 75\\.00 Hz: the timer paces the frames",
                                    "by timer"}),
    [](const auto& param) { return std::string(param.param.name); });

// The refreshes the display's counter saw go by while the viewer stood still are missed ones.
TEST_F(ViewerOnX, StatsCountTheRefreshesOfAStallAsMissed) {
  ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
  viewer.SetArguments({"--stats"});
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);
  const auto lines = [&] {
    const std::string text = viewer.Stderr();
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  // The counter is judged over the first second; its lines come after.
  ASSERT_TRUE(WaitFor([&] { return lines() >= 2; }, 20s)) << viewer.Stderr();
  const std::size_t before = lines();
  ASSERT_EQ(kill(viewer.Pid(), SIGSTOP), 0);
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(kill(viewer.Pid(), SIGCONT), 0);
  ASSERT_TRUE(WaitFor([&] { return lines() >= before + 3; }, 20s)) << viewer.Stderr();

  const std::string text = viewer.Stderr();
  // Counted by the display's counter: the timer would count the same stall from our own clock.
  const std::regex missed(R"(frames/s, ([0-9]+) missed, [0-9]+ doubled, longest [0-9.]+ ms, by display counter)");
  std::uint64_t after = 0;
  std::istringstream in(text);
  std::string line;
  for (std::size_t number = 0; std::getline(in, line); ++number) {
    if (number < before) continue;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, missed)) << text;
    after += std::stoull(match[1]);
  }
  // Thirty refreshes at 60 Hz; a few more where the machine is busy.
  EXPECT_GE(after, 25u) << text;
  EXPECT_LE(after, 90u) << text;
  ExpectEscEnds(viewer);
}

// Xvfb's counter runs at 60 Hz: under a 144 Hz mode each frame it paced would stay up for more
// than two of the mode's refreshes. It is measured from the moment the display is taken, and the
// timer paces the frames until its eighth refresh gives it up, so the first second is paced and
// counted by the timer alone.
TEST_F(ViewerOnX, StatsUnderACounterOffTheModesRateComeFromTheTimerFromTheFirstSecond) {
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(settings_.width, settings_.height, 144), kBothScreens);
  viewer.SetArguments({"--stats"});
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);
  ASSERT_TRUE(WaitFor([&] { return viewer.Stderr().find('\n') != std::string::npos; }, 20s)) << viewer.Stderr();
  const std::string text = viewer.Stderr();
  const std::string first = text.substr(0, text.find('\n') + 1);
  EXPECT_TRUE(std::regex_search(first, std::regex(R"(, [0-9]+ missed, [0-9]+ doubled, longest [0-9.]+ ms, by timer\n$)")))
      << text;
  ExpectEscEnds(viewer);
}

// ---- another mode than the desktop's ----

// The X screen offers one more mode, as a monitor does, and the viewer takes the display in it:
// every way into full-screen and out again must leave the desktop in its own mode.
class ViewerInAnotherMode : public ViewerOnX {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  void SetUp() override {
    ViewerOnX::SetUp();
    ASSERT_TRUE(qmtest::AddFirstOutputMode(x_.Dpy(), kWidth, kHeight, 60)) << "the X server took no second mode";
  }

  bool OutputShows(int width, int height) {
    return WaitFor([&] {
      const qmtest::OutputSize size = qmtest::FirstOutputMode(x_.Dpy());
      return size.width == width && size.height == height;
    }, 10s);
  }
  bool DesktopsModeShown() { return OutputShows(x_.Width(), x_.Height()); }

  std::string Shown() {
    const qmtest::OutputSize size = qmtest::FirstOutputMode(x_.Dpy());
    return std::to_string(size.width) + "x" + std::to_string(size.height);
  }

  // F11 into the window that has the focus, and the mode that follows.
  void SwitchAndExpect(ViewerProcess& viewer, bool fullScreen) {
    ExpectFocus(viewer);
    x_.Tap(XK_F11);
    EXPECT_TRUE(fullScreen ? OutputShows(kWidth, kHeight) : DesktopsModeShown())
        << "after F11 the output shows " << Shown() << "; stderr: " << viewer.Stderr();
  }
};

struct ModeRun {
  const char* name;
  std::vector<std::string> arguments;  // after --mode 640x480@60
  // What the user does once the viewer shows its first frames; the test then ends it with Esc.
  void (*act)(ViewerInAnotherMode&, ViewerProcess&);
};
void PrintTo(const ModeRun& c, std::ostream* out) { *out << c.name; }

class ViewerModeBack : public ViewerInAnotherMode, public ::testing::WithParamInterface<ModeRun> {
 public:
  void Switch(ViewerProcess& viewer, bool fullScreen) { SwitchAndExpect(viewer, fullScreen); }
  void IconifyAndRestore(ViewerProcess& viewer) {
    const Window window = WaitMainWindow(viewer);
    x_.Iconify(window);
    ASSERT_TRUE(WaitFor([&] { return x_.WmState(window) == IconicState; }, 10s)) << "the window was not iconified";
    EXPECT_TRUE(DesktopsModeShown()) << "iconified, the output shows " << Shown();
    x_.Activate(window);
    ASSERT_TRUE(WaitFor([&] { return x_.WmState(window) == NormalState && x_.Viewable(window); }, 10s))
        << "the window did not come back";
    EXPECT_TRUE(OutputShows(kWidth, kHeight)) << "restored, the output shows " << Shown();
  }
};

TEST_P(ViewerModeBack, TheDesktopsModeComesBackAtTheEnd) {
  ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
  std::vector<std::string> arguments = {"--mode", "640x480@60"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  viewer.SetArguments(arguments);
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);
  ExpectRateCaption(viewer);
  GetParam().act(*this, viewer);
  ExpectEscEnds(viewer);
  EXPECT_TRUE(DesktopsModeShown()) << "the viewer left the output at " << Shown();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ViewerModeBack,
    ::testing::Values(
        ModeRun{"FullScreen", {}, [](ViewerInAnotherMode&, ViewerProcess&) {}},
        ModeRun{"F11TwiceThenEsc", {},
                [](ViewerInAnotherMode& test, ViewerProcess& viewer) {
                  auto& modeBack = static_cast<ViewerModeBack&>(test);
                  modeBack.Switch(viewer, false);
                  modeBack.Switch(viewer, true);
                }},
        ModeRun{"FromAWindowF11ThenEsc", {"--window"},
                [](ViewerInAnotherMode& test, ViewerProcess& viewer) {
                  static_cast<ViewerModeBack&>(test).Switch(viewer, true);
                }},
        ModeRun{"RecoveredAfterIconifyThenEsc", {"--recover"},
                [](ViewerInAnotherMode& test, ViewerProcess& viewer) {
                  static_cast<ViewerModeBack&>(test).IconifyAndRestore(viewer);
                }}),
    [](const auto& param) { return std::string(param.param.name); });

// F11 held down queues its presses faster than the display can switch; a stop signal that comes
// behind them ends the viewer at once, its teardown done: the desktop's mode is back.
TEST_F(ViewerInAnotherMode, AStopSignalEndsQueuedF11PressesAndGivesTheModeBack) {
  ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
  viewer.SetArguments({"--mode", "640x480@60"});
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);
  ExpectRateCaption(viewer);
  ASSERT_TRUE(OutputShows(kWidth, kHeight)) << "no mode switch: " << Shown();
  ExpectFocus(viewer);
  for (int press = 0; press < 400; ++press) x_.Tap(XK_F11);
  const auto signalled = Clock::now();
  ASSERT_EQ(kill(viewer.Pid(), SIGTERM), 0);
  const std::optional<int> status = viewer.WaitExit(5s);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after SIGTERM; stderr: " << viewer.Stderr();
  EXPECT_EQ(*status, 128 + SIGTERM) << viewer.Stderr();
  // The window layer gives a main thread that does not come back 3 s before it ends the process
  // itself, without the teardown.
  EXPECT_LT(Clock::now() - signalled, 2500ms) << "ended by the fallback, not by the viewer";
  EXPECT_TRUE(DesktopsModeShown()) << "the viewer left the output at " << Shown();
}

// The LCD cadence follows the rate F11 brings: a 120 Hz mode full-screen, the desktop's 60 Hz in
// the window, and 120 Hz again.
TEST_F(ViewerOnX, LcdCadenceIsChosenAgainForTheRateEachF11Brings) {
  ASSERT_TRUE(qmtest::ShowFirstOutputAtRate(x_.Dpy(), 60)) << "the X server took no desktop mode with a rate";
  ASSERT_TRUE(qmtest::AddFirstOutputMode(x_.Dpy(), 640, 480, 120)) << "the X server took no second mode";
  ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
  viewer.SetArguments({"--mode", "640x480@120", "--cadence", "lcd", "--stats"});
  ASSERT_TRUE(viewer.Start());
  ASSERT_NE(WaitMainWindow(viewer), None);
  ExpectRateCaption(viewer);
  const std::string at120 = "quillmesh: cadence lcd at 120 Hz: hold 2, a cycle of 30.0 Hz, phase guard off\n";
  const std::string at60 = "quillmesh: cadence lcd at 60 Hz: hold 1, a cycle of 30.0 Hz, phase guard every 1 s\n";
  const auto count = [&](const std::string& line) {
    const std::string text = viewer.Stderr();
    std::size_t found = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++found;
    return found;
  };
  ASSERT_EQ(count(at120), 1u) << viewer.Stderr();
  ExpectFocus(viewer);
  x_.Tap(XK_F11);
  EXPECT_TRUE(WaitFor([&] { return count(at60) == 1; }, 10s)) << viewer.Stderr();
  ExpectFocus(viewer);
  x_.Tap(XK_F11);
  EXPECT_TRUE(WaitFor([&] { return count(at120) == 2; }, 10s)) << viewer.Stderr();
  EXPECT_EQ(count(at60), 1u) << viewer.Stderr();
  ExpectEscEnds(viewer);
}

// ---- F11 while the pictures run ----

// A picture placed on the screen: its frames A and B with their top left corner at (x, y).
struct PlacedFrames {
  std::vector<std::uint32_t> a, b;
  int x = 0, y = 0, width = 0, height = 0;
};

struct F11Case {
  const char* name;
  std::vector<std::string> arguments;
  bool addMode;  // the X screen offers 640x480 besides its own, as a monitor does
  std::vector<std::string> environment = {};  // the way frames reach the screen, forced ("NAME=value")
};
void PrintTo(const F11Case& c, std::ostream* out) { *out << c.name; }

class ViewerF11 : public ViewerOnX, public ::testing::WithParamInterface<F11Case> {
 protected:
  PlacedFrames Frames(int width, int height, int x, int y) const {
    ViewerSettings placed = settings_;
    placed.width = static_cast<std::uint16_t>(width);
    placed.height = static_cast<std::uint16_t>(height);
    const ScreenImage screen0 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture0.$c");
    const ScreenImage screen1 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture1.$c");
    PlacedFrames frames{reference::ExpectedFrame(Picture::A, screen0, screen1, placed).pixels,
                        reference::ExpectedFrame(Picture::B, screen0, screen1, placed).pixels, x, y, width, height};
    for (auto* picture : {&frames.a, &frames.b})
      for (auto& pixel : *picture) pixel &= 0xFFFFFFu;
    return frames;
  }

  // The main window's client area on the screen, once it has stood still for a while.
  bool SettledClient(ViewerProcess& viewer, int* x, int* y, int* width, int* height) {
    int last[4] = {-1, -1, -1, -1};
    auto since = Clock::now();
    return WaitFor(
        [&] {
          const std::optional<Window> window = MainWindow(viewer.Pid());
          int now[4] = {0, 0, 0, 0};
          if (!window || !x_.Viewable(*window) || !x_.Geometry(*window, &now[0], &now[1], &now[2], &now[3])) return false;
          if (!std::equal(now, now + 4, last)) {
            std::copy(now, now + 4, last);
            since = Clock::now();
            return false;
          }
          *x = now[0], *y = now[1], *width = now[2], *height = now[3];
          return Clock::now() - since > 500ms;
        },
        20s);
  }

  // A rectangle of the screen: left, top, right, bottom.
  struct Area {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  static Area Overlap(const Area& a, const Area& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  }
  static Area AreaOf(const PlacedFrames& placed) {
    return {placed.x, placed.y, placed.x + placed.width, placed.y + placed.height};
  }

  // Read-backs of the picture where it stands show both of its frames in turn: the switch left
  // the pictures running, not one frame standing.
  bool Alternates(const PlacedFrames& placed, const Area& screenArea) {
    const Area area = Overlap(AreaOf(placed), screenArea);
    const auto crop = [&](const std::vector<std::uint32_t>& frame) {
      std::vector<std::uint32_t> part;
      for (int y = area.top; y < area.bottom; ++y) {
        const auto row = frame.begin() + static_cast<std::ptrdiff_t>(y - placed.y) * placed.width + (area.left - placed.x);
        part.insert(part.end(), row, row + (area.right - area.left));
      }
      return part;
    };
    const std::vector<std::uint32_t> a = crop(placed.a), b = crop(placed.b);
    bool seenA = false, seenB = false;
    std::vector<std::uint32_t> pixels;
    return WaitFor(
        [&] {
          if (x_.GrabArea(area.left, area.top, area.right - area.left, area.bottom - area.top, pixels)) {
            seenA = seenA || pixels == a;
            seenB = seenB || pixels == b;
          }
          return seenA && seenB;
        },
        5s);
  }

  // A read-back of the screen, and where the main window's client area was just before and after.
  struct Grab {
    double ms = 0;  // after the key
    std::vector<std::uint32_t> pixels;
    Area window[2];
  };

  // What a read-back of `grabbed` shows where both placements put a picture: 'n' the new picture,
  // 'o' the old one, 'm' either of them in the window where it stood at that moment (the window
  // manager moves it as it takes its frame away or puts it on, and the window keeps its pixels),
  // '?' none of these: an empty, black or half-drawn window. Left out: what of the window stood
  // beyond the screen before the switch, which held no pixels to keep.
  static char Shows(const Grab& grab, const Area& grabbed, const Area& screenArea, const PlacedFrames& old,
                    const PlacedFrames& now) {
    const int dx = now.x - old.x, dy = now.y - old.y;
    const Area seen = {screenArea.left + dx, screenArea.top + dy, screenArea.right + dx, screenArea.bottom + dy};
    const Area both = Overlap(Overlap(Overlap(AreaOf(old), AreaOf(now)), grabbed), seen);
    const int pitch = grabbed.right - grabbed.left;
    const auto at = [&](int x, int y) {
      return grab.pixels[static_cast<std::size_t>(y - grabbed.top) * pitch + (x - grabbed.left)];
    };
    // One of the frames with its corner at (left, top), compared within `area` as far as it reaches.
    const auto shows = [&](const PlacedFrames& frames, int left, int top, const Area& area) {
      const Area compared = Overlap(area, {left, top, left + frames.width, top + frames.height});
      if (compared.right <= compared.left || compared.bottom <= compared.top) return false;
      for (const std::vector<std::uint32_t>* frame : {&frames.a, &frames.b}) {
        bool same = true;
        for (int y = compared.top; y < compared.bottom && same; ++y)
          for (int x = compared.left; x < compared.right && same; ++x)
            same = at(x, y) == (*frame)[static_cast<std::size_t>(y - top) * frames.width + (x - left)];
        if (same) return true;
      }
      return false;
    };
    if (shows(now, now.x, now.y, both)) return 'n';
    if (shows(old, old.x, old.y, both)) return 'o';
    for (const Area& window : grab.window) {
      const Area inside = Overlap(both, window);
      if (shows(old, window.left, window.top, inside) || shows(now, window.left, window.top, inside)) return 'm';
    }
    return '?';
  }
};

// While F11 switches, both ways, every read-back of the screen shows the old picture or the new
// one where both stand, never an empty window, and the new one once the switch is done.
TEST_P(ViewerF11, EveryScreenShowsTheOldPictureOrTheNewOneWhileTheModeChanges) {
  const F11Case& c = GetParam();
  if (c.addMode) {
    ASSERT_TRUE(qmtest::AddFirstOutputMode(x_.Dpy(), 640, 480, 60)) << "the X server took no second mode";
  }
  ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
  viewer.SetArguments(c.arguments);
  ASSERT_TRUE(viewer.Start({}, c.environment));
  const Window main = WaitMainWindow(viewer);
  ASSERT_NE(main, None);
  ExpectRateCaption(viewer);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(SettledClient(viewer, &x, &y, &width, &height));
  PlacedFrames old = Frames(width, height, x, y);
  const auto client = [&] {
    int left = 0, top = 0, w = 0, h = 0;
    return x_.Geometry(main, &left, &top, &w, &h) ? Area{left, top, left + w, top + h} : Area{};
  };
  for (int turn = 0; turn < 4; ++turn) {
    ExpectFocus(viewer);
    std::vector<Grab> grabs;
    // Within the smallest screen of the run: a mode change shrinks the root to the mode's size.
    const Area screenArea = {0, 0, c.addMode ? 640 : x_.Width(), c.addMode ? 480 : x_.Height()};
    const Area grabbed = Overlap(AreaOf(old), screenArea);
    const auto tapped = Clock::now();
    x_.Tap(XK_F11);
    // Read back for a while after the key, however long the switch takes.
    while (Clock::now() - tapped < 1500ms) {
      Grab grab;
      grab.window[0] = client();
      if (!x_.GrabArea(grabbed.left, grabbed.top, grabbed.right - grabbed.left, grabbed.bottom - grabbed.top,
                       grab.pixels))
        continue;
      grab.window[1] = client();
      grab.ms = std::chrono::duration<double, std::milli>(Clock::now() - tapped).count();
      grabs.push_back(std::move(grab));
    }
    ASSERT_TRUE(SettledClient(viewer, &x, &y, &width, &height));
    const PlacedFrames now = Frames(width, height, x, y);
    std::string timeline;
    std::size_t empty = 0;
    for (const Grab& grab : grabs) {
      const char shown = Shows(grab, grabbed, screenArea, old, now);
      empty += shown == '?';
      char entry[32];
      std::snprintf(entry, sizeof entry, " %.0f:%c", grab.ms, shown);
      timeline += entry;
    }
    ASSERT_FALSE(grabs.empty());
    EXPECT_EQ(empty, 0u) << "switch " << turn << " (ms after F11: n new, o old, m moving, ? neither):" << timeline;
    EXPECT_EQ(Shows(grabs.back(), grabbed, screenArea, old, now), 'n') << "switch " << turn << ":" << timeline;
    EXPECT_TRUE(Alternates(now, screenArea)) << "switch " << turn << " left one frame standing; stderr: " << viewer.Stderr();
    old = now;
  }
  ExpectEscEnds(viewer);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ViewerF11,
    ::testing::Values(F11Case{"FullScreenInTheDesktopsMode", {}, false},
                      F11Case{"FullScreenInAnotherMode", {"--mode", "640x480@60"}, true},
                      F11Case{"FromAWindow", {"--mode", "640x480@60", "--window"}, true},
                      F11Case{"WindowSurfaceInAnotherMode", {"--mode", "640x480@60"}, true, {"QM_PRESENTER=window-surface"}},
                      F11Case{"WindowSurfaceFromAWindow", {"--mode", "640x480@60", "--window"}, true,
                              {"QM_PRESENTER=window-surface"}},
                      F11Case{"SoftwareRendererInAnotherMode", {"--mode", "640x480@60"}, true, {"SDL_RENDER_DRIVER=software"}},
                      F11Case{"SoftwareRendererFromAWindow", {"--mode", "640x480@60", "--window"}, true,
                              {"SDL_RENDER_DRIVER=software"}}),
    [](const auto& param) { return std::string(param.param.name); });

struct NoDisplayCase {
  const char* name;
  bool runtimeFolder;    // XDG_RUNTIME_DIR names an empty folder; else it is unset
  const char* display;   // DISPLAY, or nullptr for unset
  const char* named;     // what the one line must name
};

class ViewerWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

// The viewer's line is the only line, and it names the display it tried.
TEST_P(ViewerWithoutDisplay, SaysSoInOneLineAndFails) {
  const NoDisplayCase& c = GetParam();
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(800, 600, 60), kBothScreens);
  std::vector<std::string> extra;
  if (c.runtimeFolder) extra.push_back("XDG_RUNTIME_DIR=" + viewer.Folder().string());
  if (c.display != nullptr) extra.push_back(std::string("DISPLAY=") + c.display);
  ASSERT_TRUE(viewer.Start({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}, extra));
  const std::optional<int> status = viewer.WaitExit(10s);
  ASSERT_TRUE(status.has_value()) << "still running without a display";
  EXPECT_EQ(*status, 1);
  const std::string text = viewer.Stderr();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
  EXPECT_EQ(text.rfind("quillmesh: ", 0), 0u) << text;
  EXPECT_NE(text.find(c.named), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerWithoutDisplay,
                         ::testing::Values(NoDisplayCase{"EmptyRuntimeFolder", true, nullptr, "DISPLAY"},
                                           NoDisplayCase{"NoRuntimeFolder", false, nullptr, "DISPLAY"},
                                           NoDisplayCase{"DisplayNobodyServes", true, ":9973", ":9973"}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- ending ----

struct SignalCase {
  const char* name;
  int signal;
  bool boxUp;  // the message box about a missing screen file is waiting for an answer
  bool nothingToShow = false;  // the box is the one about FILEs without a picture
};

class ViewerSignals : public ViewerOnX, public ::testing::WithParamInterface<SignalCase> {};

// A signal ends the viewer promptly in every state, after its normal teardown, and the parent
// sees the signal itself.
TEST_P(ViewerSignals, EndItPromptlyAndReachTheParent) {
  const SignalCase& c = GetParam();
  ViewerProcess viewer(QM_BIN_DIR, Ini(), c.boxUp ? std::vector<std::string>{"texture0.$c"} : kBothScreens);
  if (c.nothingToShow) {
    std::ofstream(viewer.Folder() / "notes.txt") << "no picture in here";
    viewer.SetArguments({(viewer.Folder() / "notes.txt").string()});
  }
  ASSERT_TRUE(viewer.Start());
  if (c.boxUp) {
    ASSERT_TRUE(WaitFor([&] { return x_.FindViewableByName("Kalvenor demo Quillmesh") != None; }, 20s))
        << "no message box; stderr: " << viewer.Stderr();
  } else {
    ASSERT_NE(WaitMainWindow(viewer), None);
    ExpectRateCaption(viewer);
  }
  ASSERT_EQ(kill(viewer.Pid(), c.signal), 0);
  const std::optional<int> status = viewer.WaitExit(5s);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after " << c.name << "; stderr: " << viewer.Stderr();
  EXPECT_EQ(*status, 128 + c.signal) << viewer.Stderr();
  EXPECT_EQ(x_.FindViewableByName("Kalvenor demo Quillmesh"), static_cast<Window>(None)) << "the box stayed";
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerSignals,
                         ::testing::Values(SignalCase{"Term", SIGTERM, false}, SignalCase{"Int", SIGINT, false},
                                           SignalCase{"Hup", SIGHUP, false}, SignalCase{"Quit", SIGQUIT, false},
                                           SignalCase{"TermWhileTheBoxIsUp", SIGTERM, true},
                                           SignalCase{"IntWhileTheBoxIsUp", SIGINT, true},
                                           SignalCase{"TermWhileNothingToShowIsUp", SIGTERM, true, true},
                                           SignalCase{"IntWhileNothingToShowIsUp", SIGINT, true, true},
                                           SignalCase{"HupWhileNothingToShowIsUp", SIGHUP, true, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// A private X server of the test's own, so that the test can take it away.
class OwnXServer {
 public:
  OwnXServer() {
    // A number of its own: the test's process id keeps parallel runs apart.
    number_ = 600 + static_cast<int>(getpid() % 3000);
    qmtest::RunOptions options;
    options.arguments = {"/usr/bin/Xvfb", ":" + std::to_string(number_), "-screen", "0", "1024x768x24",
                         "-nolisten", "tcp", "-noreset"};
    server_ = qmtest::Spawn(options);
    // Ready once it takes a connection: the socket's file may be left from a server killed before.
    ready_ = WaitFor([&] {
      if (!server_.Running()) return false;
      Display* display = XOpenDisplay(Name().c_str());
      if (display == nullptr) return false;
      XCloseDisplay(display);
      return true;
    }, 20s);
  }
  ~OwnXServer() { Kill(); }
  bool Ready() const { return ready_; }
  std::string Name() const { return ":" + std::to_string(number_); }
  void Kill() {
    if (server_.pid > 0) kill(server_.pid, SIGKILL);
    qmtest::Collect(server_, 10s);
  }
  // The server stops answering, as a hung one would; it is killed in the end all the same.
  void Stop() { kill(server_.pid, SIGSTOP); }

 private:
  int number_ = 0;
  qmtest::Child server_;
  bool ready_ = false;
};

// The server goes while the message box is up: the viewer ends at once with one line and a
// non-zero status, instead of looping on the dead connection.
TEST(ViewerLosingTheXServer, EndsAtOnceWithOneLine) {
  OwnXServer server;
  ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(1024, 768, 60), {"texture0.$c"});
  ASSERT_TRUE(viewer.Start({"DISPLAY"}, {"DISPLAY=" + server.Name()}));
  ASSERT_TRUE(WaitFor([&] { return viewer.Stderr().find("texture1.$c") != std::string::npos; }, 20s))
      << "stderr: " << viewer.Stderr();
  server.Kill();
  const std::optional<int> status = viewer.WaitExit(5s);
  ASSERT_TRUE(status.has_value()) << "still running 5 s after the X server went";
  EXPECT_EQ(*status, 1);
  const std::string text = viewer.Stderr();
  const std::string last = text.substr(text.find('\n') + 1);
  EXPECT_EQ(last, "quillmesh: lost the connection to the X display " + server.Name() + "\n") << text;
}

// A viewer that waits on a server that no longer answers still ends on a signal, within a few
// seconds, and the parent sees the signal.
TEST(ViewerLosingTheXServer, EndsOnASignalWhileTheServerDoesNotAnswer) {
  OwnXServer server;
  ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
  ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(1024, 768, 60), kBothScreens);
  ASSERT_TRUE(viewer.Start({"DISPLAY"}, {"DISPLAY=" + server.Name()}));
  {
    // A client of the test's own server, to see the viewer's window come.
    const std::string testDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", server.Name().c_str(), 1);
    qmtest::XClient x(qmtest::XErrors::IgnoreAll);
    setenv("DISPLAY", testDisplay.c_str(), 1);
    ASSERT_TRUE(x.Open());
    ASSERT_TRUE(WaitFor([&] { return !x.WindowsOf(viewer.Pid()).empty(); }, 20s)) << "stderr: " << viewer.Stderr();
  }
  server.Stop();
  ASSERT_EQ(kill(viewer.Pid(), SIGTERM), 0);
  const std::optional<int> status = viewer.WaitExit(10s);
  ASSERT_TRUE(status.has_value()) << "still running 10 s after SIGTERM";
  EXPECT_EQ(*status, 128 + SIGTERM) << viewer.Stderr();
}

// The viewer writes no file and starts no program: an empty cache folder stays empty, and no
// process is left behind (this test adopts every orphan of its children).
TEST_F(ViewerOnX, WritesNoCacheAndStartsNoProgram) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  qmtest::TempFolder cache("quillmesh-cache");
  {
    ViewerProcess viewer(QM_BIN_DIR, Ini(), kBothScreens);
    ASSERT_TRUE(viewer.Start({"XDG_CACHE_HOME", "DBUS_SESSION_BUS_ADDRESS", "MESA_SHADER_CACHE_DISABLE",
                              "MESA_GLSL_CACHE_DISABLE"},
                             {"XDG_CACHE_HOME=" + cache.path().string(), "HOME=" + cache.path().string()}));
    ASSERT_NE(WaitMainWindow(viewer), None);
    ExpectRateCaption(viewer);
    ExpectEscEnds(viewer);
  }
  EXPECT_EQ(cache.Entries(), std::set<std::string>{}) << "files under the cache folder";
  std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
  std::string left((std::istreambuf_iterator<char>(children)), std::istreambuf_iterator<char>());
  EXPECT_EQ(left, "") << "processes left behind";
}

// ---- without a window manager ----

class ViewerOnBareX : public ViewerOnX {};

// Nobody places the full-screen window here: it still covers the display from its corner.
TEST_F(ViewerOnBareX, FullScreenCoversTheDisplayFromTheOrigin) {
  ASSERT_FALSE(x_.HasWindowManager());
  ExpectTheDesignedRun();
}

}  // namespace
