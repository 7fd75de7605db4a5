// The built viewer started with a command line, as a user starts it from a terminal: picture
// files stepped through with the keys, bad options, and the pair beside it when there is none.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "screen/screen_file.h"
#include "screen/settings.h"
#include "tests/pictures/reference_picture.h"
#include "tests/support/process/subprocess.h"
#include "tests/support/reference/reference_frame.h"
#include "tests/support/scratch/temp_folder.h"
#include "app/icon.h"
#include "tests/support/x11/x_client.h"
#include "tests/support/x11/xdnd_source.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using reference::Layout;
using qmtest::WaitFor;

// Every X error is ignored: the viewer's windows come and go while the tree is walked.
class XSession : public qmtest::XClient {
 public:
  XSession() : XClient(qmtest::XErrors::IgnoreAll) {}
};

const fs::path kBin = QM_BIN_DIR;

// A folder of its own holding a copy of the viewer (it reads its settings from its own folder),
// the settings and whatever files the case names, in which the viewer runs.
class ViewerFolder {
 public:
  explicit ViewerFolder(const std::string& settings, const std::vector<std::string>& files = {}) {
    fs::copy_file(kBin / "quillmesh", folder_.path() / "quillmesh");
    std::ofstream(folder_ / "tessmora.ini") << settings;
    for (const std::string& file : files) Copy(file);
  }
  void Copy(const std::string& binFile) const {
    fs::copy_file(kBin / binFile, folder_.path() / fs::path(binFile).filename());
  }
  std::string operator/(const std::string& name) const { return folder_ / name; }

  qmtest::Child Start(const std::vector<std::string>& arguments) const {
    qmtest::RunOptions run;
    run.arguments = {folder_ / "quillmesh"};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.workingFolder = folder_.path().string();
    run.deadline = 120s;
    return qmtest::Spawn(run);
  }

 private:
  qmtest::TempFolder folder_{"qm-viewer"};
};

std::string Settings(int width, int height) {
  return "[SETTINGS]\nwidth=" + std::to_string(width) + "\nheight=" + std::to_string(height) + "\nfrequency=60\n";
}

// What the screen shows of one screen of a file at the default settings: its pixels read from the
// file's bytes by the format's layout, placed and scaled as the viewer places them, 24-bit.
std::vector<std::uint32_t> ExpectedScreen(Layout layout, const reference::Bytes& file, int screen,
                                          const ViewerSettings& settings) {
  const ColourTables tables = BuildColourTables(settings);
  reference::Picture32 texture{256, 192, std::vector<std::uint32_t>(256 * 192)};
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x)
      texture.pixels[static_cast<std::size_t>(y) * 256 + x] =
          XrgbColour(tables, reference::PaletteIndex(layout, file, screen, x, y));
  std::vector<std::uint32_t> pixels =
      reference::PlacedPicture(texture, ComputeGeometry(settings), settings.width, settings.height).pixels;
  for (auto& pixel : pixels) pixel &= 0xFFFFFFu;
  return pixels;
}

class ViewerFilesOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Open()) << "no X server; run under tests/support/with-xvfb";
    settings_.width = static_cast<std::uint16_t>(x_.Width());
    settings_.height = static_cast<std::uint16_t>(x_.Height());
  }

  std::optional<Window> MainWindow(pid_t pid) const {
    for (Window window : x_.WindowsOf(pid)) {
      const std::string name = x_.Name(window);
      if (name.rfind("FPS = ", 0) == 0 || name == "Kalvenor_Quillmesh") return window;
    }
    return std::nullopt;
  }

  std::string Caption(pid_t pid) const {
    const std::optional<Window> window = MainWindow(pid);
    return window ? x_.Name(*window) : "";
  }

  // Waits for the caption to end with suffix and for both pictures to be seen whole on the screen.
  void ExpectShowing(pid_t pid, const std::string& suffix, const std::vector<std::uint32_t>& a,
                     const std::vector<std::uint32_t>& b) {
    std::string caption;
    EXPECT_TRUE(WaitFor(
        [&] {
          caption = Caption(pid);
          return caption.size() > suffix.size() && caption.rfind("FPS = ", 0) == 0 &&
                 caption.compare(caption.size() - suffix.size(), suffix.size(), suffix) == 0;
        },
        20s))
        << "caption \"" << caption << "\", expected it to end with \"" << suffix << "\"";
    ExpectBothSeen(a, b);
  }

  // Screens read back until both pictures have been seen whole.
  void ExpectBothSeen(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    bool seenA = false, seenB = false;
    std::vector<std::uint32_t> screen;
    EXPECT_TRUE(WaitFor(
        [&] {
          if (!x_.Grab(screen)) return false;
          seenA = seenA || screen == a;
          seenB = seenB || screen == b;
          return seenA && seenB;
        },
        20s))
        << "picture A seen " << seenA << ", picture B seen " << seenB;
  }

  void WaitFocused(pid_t pid) {
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::optional<Window> window = MainWindow(pid);
          return window && x_.FocusedWindow() == *window;
        },
        20s))
        << "the viewer never got the input focus";
  }

  XSession x_;
  ViewerSettings settings_;
};

// A tricolour picture's red, green and blue screens, each held a third of a second, are seen in
// that order round and round; 3 holds the blue one and the caption says so.
TEST_F(ViewerFilesOnX, TricolourScreensAreSeenInTurnAndKeyThreeHoldsTheThird) {
  ViewerFolder folder(Settings(x_.Width(), x_.Height()), {"samples/tricolour.3"});
  const reference::Bytes file = reference::ReadWhole(folder / "tricolour.3");
  std::vector<std::vector<std::uint32_t>> expected;
  for (int s = 0; s < 3; ++s) {
    reference::Picture32 texture{256, 192, reference::CanvasTexels(Layout::Tricolour, file, s)};
    std::vector<std::uint32_t> pixels =
        reference::PlacedPicture(texture, ComputeGeometry(settings_), settings_.width, settings_.height).pixels;
    for (auto& pixel : pixels) pixel &= 0xFFFFFFu;
    expected.push_back(std::move(pixels));
  }
  ASSERT_NE(expected[0], expected[1]);
  ASSERT_NE(expected[1], expected[2]);

  qmtest::Child viewer = folder.Start({"--hold", "20", "tricolour.3"});
  ASSERT_TRUE(viewer.outcome.started) << viewer.outcome.Describe();
  // The screens seen, each change of screen once: every step is to the next one round.
  std::string seen;
  std::vector<std::uint32_t> screen;
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!x_.Grab(screen)) return false;
        for (int s = 0; s < 3; ++s) {
          const char letter = static_cast<char>('A' + s);
          if (screen == expected[static_cast<std::size_t>(s)] && (seen.empty() || seen.back() != letter)) seen += letter;
        }
        return seen.size() >= 7;
      },
      30s))
      << "screens seen in turn: " << seen;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], static_cast<char>('A' + (seen[i - 1] - 'A' + 1) % 3)) << "in " << seen;
  }
  WaitFocused(viewer.pid);
  x_.Tap(XK_3);
  EXPECT_TRUE(WaitFor([&] { return Caption(viewer.pid).find("  screen C  tricolour.3") != std::string::npos; }, 20s))
      << Caption(viewer.pid);
  EXPECT_TRUE(WaitFor([&] { return x_.Grab(screen) && screen == expected[2]; }, 20s));

  x_.Tap(XK_Escape);
  const qmtest::RunOutcome outcome = qmtest::Collect(viewer, 5s);
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.status, 0) << outcome.Describe();
  EXPECT_EQ(outcome.err, "");
}

TEST_F(ViewerFilesOnX, KeysStepThroughTheFilesBothWaysAndTheCaptionNamesEach) {
  ViewerFolder folder(Settings(x_.Width(), x_.Height()),
                      {"samples/pair.img", "samples/colour.mg4", "samples/screen0.scr"});
  const reference::Bytes img = reference::ReadWhole(folder / "pair.img");
  const reference::Bytes mg4 = reference::ReadWhole(folder / "colour.mg4");
  const reference::Bytes scr = reference::ReadWhole(folder / "screen0.scr");
  struct Shown {
    std::string suffix;
    std::vector<std::uint32_t> a, b;
  };
  // Three files: a single screen is a picture of its own, shown as a pair with itself.
  const Shown pictures[] = {
      {"  pair.img 1/3", ExpectedScreen(Layout::TwoScreen, img, 0, settings_),
       ExpectedScreen(Layout::TwoScreen, img, 1, settings_)},
      {"  colour.mg4 2/3", ExpectedScreen(Layout::Mgh, mg4, 0, settings_),
       ExpectedScreen(Layout::Mgh, mg4, 1, settings_)},
      {"  screen0.scr 3/3", ExpectedScreen(Layout::Screen, scr, 0, settings_),
       ExpectedScreen(Layout::Screen, scr, 0, settings_)},
  };
  ASSERT_NE(pictures[0].a, pictures[0].b);
  ASSERT_NE(pictures[1].a, pictures[0].a);

  qmtest::Child viewer = folder.Start({"pair.img", "colour.mg4", "screen0.scr"});
  ASSERT_TRUE(viewer.outcome.started) << viewer.outcome.Describe();
  ExpectShowing(viewer.pid, pictures[0].suffix, pictures[0].a, pictures[0].b);
  WaitFocused(viewer.pid);
  const struct {
    KeySym key;
    int index;
  } steps[] = {{XK_Next, 1}, {XK_space, 2}, {XK_Next, 0}, {XK_Prior, 2}, {XK_BackSpace, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(XKeysymToString(step.key));
    x_.Tap(step.key);
    const Shown& shown = pictures[step.index];
    ExpectShowing(viewer.pid, shown.suffix, shown.a, shown.b);
  }

  x_.Tap(XK_Escape);
  const qmtest::RunOutcome outcome = qmtest::Collect(viewer, 5s);
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.status, 0) << outcome.Describe();
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST_F(ViewerFilesOnX, WithoutArgumentsThePairBesideItIsShownAsDesignedWhatEverElseLiesThere) {
  // Picture files beside the pair change nothing: only a command line opens them.
  ViewerFolder folder(Settings(x_.Width(), x_.Height()),
                      {"texture0.$c", "texture1.$c", "samples/pair.img", "samples/screen0.scr"});
  const ScreenImage screen0 = ReadScreenFile(folder / "texture0.$c");
  const ScreenImage screen1 = ReadScreenFile(folder / "texture1.$c");
  std::vector<std::uint32_t> a = reference::ExpectedFrame(Picture::A, screen0, screen1, settings_).pixels;
  std::vector<std::uint32_t> b = reference::ExpectedFrame(Picture::B, screen0, screen1, settings_).pixels;
  for (auto* picture : {&a, &b})
    for (auto& pixel : *picture) pixel &= 0xFFFFFFu;

  qmtest::Child viewer = folder.Start({});
  ASSERT_TRUE(viewer.outcome.started) << viewer.outcome.Describe();
  ExpectBothSeen(a, b);
  // The designed caption: the rate alone, "%6.2f" after "FPS = ".
  std::string caption;
  const std::regex rate("FPS = [ 0-9]{2}[0-9]+\\.[0-9]{2}");
  EXPECT_TRUE(WaitFor([&] { return std::regex_match(caption = Caption(viewer.pid), rate); }, 10s))
      << "caption \"" << caption << "\"";
  WaitFocused(viewer.pid);
  x_.Tap(XK_Escape);
  const qmtest::RunOutcome outcome = qmtest::Collect(viewer, 5s);
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST_F(ViewerFilesOnX, AModeOnTheCommandLineWinsOverTheSettingsFile) {
  // No display has a 1 x 1 mode: from the file alone the start-up would fail and show nothing.
  ViewerFolder folder("[SETTINGS]\nwidth=1\nheight=1\nfrequency=60\nblinkmode=1\n", {"samples/pair.img"});
  const reference::Bytes img = reference::ReadWhole(folder / "pair.img");
  // blinkmode=1 stays the file's: the odd lines of each picture come from the other screen.
  std::vector<std::uint32_t> a, b;
  const ColourTables tables = BuildColourTables(settings_);
  reference::Picture32 pictureA{256, 192, std::vector<std::uint32_t>(256 * 192)}, pictureB = pictureA;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      const int source = y % 2;
      const std::size_t at = static_cast<std::size_t>(y) * 256 + x;
      pictureA.pixels[at] = XrgbColour(tables, reference::PaletteIndex(Layout::TwoScreen, img, source, x, y));
      pictureB.pixels[at] = XrgbColour(tables, reference::PaletteIndex(Layout::TwoScreen, img, 1 - source, x, y));
    }
  for (auto [picture, expected] : {std::pair{&pictureA, &a}, std::pair{&pictureB, &b}}) {
    *expected =
        reference::PlacedPicture(*picture, ComputeGeometry(settings_), settings_.width, settings_.height).pixels;
    for (auto& pixel : *expected) pixel &= 0xFFFFFFu;
  }

  const std::string mode = "--mode=" + std::to_string(x_.Width()) + "x" + std::to_string(x_.Height()) + "@60";
  qmtest::Child viewer = folder.Start({mode, "pair.img"});
  ASSERT_TRUE(viewer.outcome.started) << viewer.outcome.Describe();
  ExpectShowing(viewer.pid, "  pair.img 1/1", a, b);
  WaitFocused(viewer.pid);
  x_.Tap(XK_Escape);
  const qmtest::RunOutcome outcome = qmtest::Collect(viewer, 5s);
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.status, 0) << outcome.Describe();
  EXPECT_EQ(outcome.err, "");
}

TEST_F(ViewerFilesOnX, FilesOnADisplayWithoutTheConfiguredModeAreShownOnItsCurrentModeAtOnce) {
  // The settings file the build bundles asks for 800 x 600, which this X server does not have.
  std::ifstream bundled(kBin / "tessmora.ini");
  std::stringstream text;
  text << bundled.rdbuf();
  ASSERT_NE(text.str().find("width=800"), std::string::npos);
  ASSERT_NE(x_.Width(), 800);
  ViewerFolder folder(text.str(), {"samples/pair.img"});
  const reference::Bytes img = reference::ReadWhole(folder / "pair.img");

  qmtest::Child viewer = folder.Start({"pair.img"});
  ASSERT_TRUE(viewer.outcome.started) << viewer.outcome.Describe();
  ExpectShowing(viewer.pid, "  pair.img 1/1", ExpectedScreen(Layout::TwoScreen, img, 0, settings_),
                ExpectedScreen(Layout::TwoScreen, img, 1, settings_));
  WaitFocused(viewer.pid);
  x_.Tap(XK_Escape);
  const qmtest::RunOutcome outcome = qmtest::Collect(viewer, 5s);
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.status, 0) << outcome.Describe();
  EXPECT_EQ(outcome.err, "quillmesh: the display has no 800x600 mode at 60 Hz; the pictures are shown on its "
                         "current mode, " +
                             std::to_string(x_.Width()) + "x" + std::to_string(x_.Height()) +
                             ", without a mode switch (--mode WIDTHxHEIGHT[@HZ] chooses a mode)\n");
}

TEST_F(ViewerFilesOnX, ModeDesktopShowsThePairBesideItOnTheCurrentModeAndSaysNothing) {
  ViewerFolder folder(Settings(800, 600), {"texture0.$c", "texture1.$c"});
  const ScreenImage screen0 = ReadScreenFile(folder / "texture0.$c");
  const ScreenImage screen1 = ReadScreenFile(folder / "texture1.$c");
  std::vector<std::uint32_t> a = reference::ExpectedFrame(Picture::A, screen0, screen1, settings_).pixels;
  std::vector<std::uint32_t> b = reference::ExpectedFrame(Picture::B, screen0, screen1, settings_).pixels;
  for (auto* picture : {&a, &b})
    for (auto& pixel : *picture) pixel &= 0xFFFFFFu;

  qmtest::Child viewer = folder.Start({"--mode", "desktop"});
  ASSERT_TRUE(viewer.outcome.started) << viewer.outcome.Describe();
  ExpectBothSeen(a, b);
  WaitFocused(viewer.pid);
  x_.Tap(XK_Escape);
  const qmtest::RunOutcome outcome = qmtest::Collect(viewer, 5s);
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.status, 0) << outcome.Describe();
  EXPECT_EQ(outcome.err, "");
}

// A file manager's drag: the files' addresses in a text/uri-list, percent-encoded.
std::string UriList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) {
    list += "file://";
    for (const unsigned char c : path) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
        list += static_cast<char>(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        list += escaped;
      }
    }
    list += "\r\n";
  }
  return list;
}

TEST_F(ViewerFilesOnX, FilesDroppedOnTheWindowJoinTheListAfterThePictureShownAndTheFirstIsShown) {
  ViewerFolder folder(Settings(x_.Width(), x_.Height()), {"samples/pair.img", "samples/screen0.scr"});
  // Dropped from a folder whose name needs percent-encoding in an address.
  const fs::path dropFolder = fs::path(folder / "my pictures %1");
  fs::create_directory(dropFolder);
  fs::copy_file(kBin / "samples/colour.mg4", dropFolder / "colour.mg4");
  fs::copy_file(kBin / "samples/colour.mg8", dropFolder / "colour #8.mg8");
  const reference::Bytes mg4 = reference::ReadWhole((dropFolder / "colour.mg4").string());
  const reference::Bytes scr = reference::ReadWhole(folder / "screen0.scr");

  qmtest::Child viewer = folder.Start({"pair.img", "screen0.scr"});
  ASSERT_TRUE(viewer.outcome.started) << viewer.outcome.Describe();
  std::optional<Window> window;
  ASSERT_TRUE(WaitFor([&] { return (window = MainWindow(viewer.pid)).has_value() && x_.Viewable(*window); }, 20s));
  ExpectShowing(viewer.pid, "  pair.img 1/2",
                ExpectedScreen(Layout::TwoScreen, reference::ReadWhole(folder / "pair.img"), 0, settings_),
                ExpectedScreen(Layout::TwoScreen, reference::ReadWhole(folder / "pair.img"), 1, settings_));

  qmtest::XdndSource source;
  ASSERT_TRUE(source.Open());
  std::string error;
  const std::string dropped =
      UriList({(dropFolder / "colour.mg4").string(), (dropFolder / "colour #8.mg8").string()}) +
      "# a comment line is no address\r\nhttps://example.org/art.scr\r\n";
  ASSERT_TRUE(source.Drop(*window, x_.Width() / 2, x_.Height() / 2, dropped, &error)) << error;
  // After pair.img, before screen0.scr; the first of the drop shown.
  ExpectShowing(viewer.pid, "  colour.mg4 2/4", ExpectedScreen(Layout::Mgh, mg4, 0, settings_),
                ExpectedScreen(Layout::Mgh, mg4, 1, settings_));
  WaitFocused(viewer.pid);
  x_.Tap(XK_Next);
  EXPECT_TRUE(WaitFor([&] { return Caption(viewer.pid).find("  colour #8.mg8 3/4") != std::string::npos; }, 10s))
      << Caption(viewer.pid);
  x_.Tap(XK_Next);
  ExpectShowing(viewer.pid, "  screen0.scr 4/4", ExpectedScreen(Layout::Screen, scr, 0, settings_),
                ExpectedScreen(Layout::Screen, scr, 0, settings_));

  // What is no local file is left out, with a note.
  ASSERT_TRUE(source.Drop(*window, x_.Width() / 2, x_.Height() / 2, "https://example.org/art.scr\r\n", &error))
      << error;
  x_.Tap(XK_Escape);
  const qmtest::RunOutcome outcome = qmtest::Collect(viewer, 5s);
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.status, 0) << outcome.Describe();
  EXPECT_EQ(outcome.err,
            "quillmesh: 1 item of the drop names no local file (only file:// addresses are opened); ignored\n"
            "quillmesh: 1 item of the drop names no local file (only file:// addresses are opened); ignored\n");
}

TEST_F(ViewerFilesOnX, TheWindowsTitleNamesThePictureAndItsPlaceAndItCarriesTheProgramsIcon) {
  ViewerFolder folder(Settings(800, 600), {"samples/pair.img", "samples/screen0.scr"});
  qmtest::Child viewer = folder.Start({"--window", "pair.img", "screen0.scr"});
  ASSERT_TRUE(viewer.outcome.started) << viewer.outcome.Describe();
  std::optional<Window> window;
  std::string title;
  EXPECT_TRUE(WaitFor(
      [&] {
        window = MainWindow(viewer.pid);
        return window && (title = x_.Name(*window)).find("  pair.img 1/2") != std::string::npos;
      },
      20s))
      << title;
  ASSERT_TRUE(window);
  // The icon as the window system holds it: 64 x 64, pixel for pixel the program's own.
  const std::vector<long> icon = x_.NetWmIcon(*window);
  const std::vector<std::uint32_t> expected = IconPixels(64);
  ASSERT_EQ(icon.size(), 2 + expected.size());
  EXPECT_EQ(icon[0], 64);
  EXPECT_EQ(icon[1], 64);
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(static_cast<std::uint32_t>(icon[2 + i]), expected[i]) << "pixel " << i;
  WaitFocused(viewer.pid);
  x_.Tap(XK_Next);
  EXPECT_TRUE(WaitFor([&] { return (title = x_.Name(*window)).find("  screen0.scr 2/2") != std::string::npos; }, 10s))
      << title;
  x_.Tap(XK_Escape);
  const qmtest::RunOutcome outcome = qmtest::Collect(viewer, 5s);
  EXPECT_EQ(outcome.status, 0) << outcome.Describe();
}

TEST_F(ViewerFilesOnX, FilesWithNoPictureAreNamedShownAsAnErrorAndEndWithStatusOne) {
  ViewerFolder folder(Settings(x_.Width(), x_.Height()));
  std::ofstream(folder / "junk.bin") << "not a picture";
  qmtest::Child viewer = folder.Start({"junk.bin", "missing.scr"});
  ASSERT_TRUE(viewer.outcome.started) << viewer.outcome.Describe();

  Window box = None;
  ASSERT_TRUE(WaitFor([&] { return (box = x_.FindViewableByName("Kalvenor demo Quillmesh")) != None; }, 20s))
      << "no message box";
  EXPECT_FALSE(MainWindow(viewer.pid).has_value()) << "nothing to show, so no window takes the display";
  x_.Activate(box);
  ASSERT_TRUE(WaitFor([&] { return x_.FocusedWindow() == box; }, 10s)) << "the message box never got the focus";
  x_.Tap(XK_Return);

  const qmtest::RunOutcome outcome = qmtest::Collect(viewer, 10s);
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.status, 1) << outcome.Describe();
  EXPECT_EQ(outcome.out, "");
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> split;
    std::stringstream text(outcome.err);
    for (std::string line; std::getline(text, line);) split.push_back(line);
    return split;
  }();
  ASSERT_EQ(lines.size(), 3u) << outcome.err;
  EXPECT_EQ(lines[0].rfind("quillmesh: junk.bin: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("quillmesh: missing.scr: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "Kalvenor demo Quillmesh: nothing to show: none of the 2 files given holds a picture");
}

// What needs no display: the command line is checked before one is opened.
TEST(ViewerCommandLine, HelpAndVersionGoToStandardOutputAndBadOptionsAreStatusTwo) {
  ViewerFolder folder(Settings(800, 600));
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--help"}, 0, HelpText(Program::Viewer), ""},
      {{"-V"}, 0, VersionText(Program::Viewer), ""},
      {{"--scale", "0"}, 2, "", "quillmesh: option --scale needs a whole number from 1 to 255, not \"0\"\n"},
      {{"--mode=800"}, 2, "",
       "quillmesh: option --mode needs WIDTHxHEIGHT or WIDTHxHEIGHT@HZ, sizes from 1 to 65535 and HZ from 1 to 255 "
       "(e.g. 1024x768@60), or desktop, not \"800\"\n"},
      {{"pic.img", ""}, 2, "", "quillmesh: an empty FILE argument names no file\n"},
      {{"-o", "x"}, 2, "", "quillmesh: option -o is for quillmesh-render only (see --help)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    qmtest::Child viewer = folder.Start(c.arguments);
    const qmtest::RunOutcome outcome = qmtest::Collect(viewer, 20s);
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

}  // namespace
