// A few hostile settings through the viewer itself on a private X server (run under
// tests/support/with-xvfb --wm --size 1024x768): a device that cannot be made stops rendering,
// the window stays, and Esc, a real key event, still ends the program: with status 0 after a
// start-up that rendered, 1 after one that failed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/hostile/inputs.h"
#include "tests/support/process/subprocess.h"
#include "tests/support/x11/x_client.h"

namespace hostile {
namespace {

using qmtest::Child;
using qmtest::Collect;
using qmtest::RunOptions;
using qmtest::RunOutcome;
using qmtest::Spawn;
using qmtest::WaitFor;

namespace fs = std::filesystem;

const std::string kInitialCaption = "Kalvenor_Quillmesh";
const std::string kRateCaption = "FPS = ";

// Every X error is ignored: windows come and go while the tree is walked.
class XSession : public qmtest::XClient {
 public:
  XSession() : XClient(qmtest::XErrors::IgnoreAll) {}

  // The newest viewable window whose _NET_WM_PID is pid: SDL replaces a window by a new one when
  // a renderer needs another kind, so an early one may already be on its way out.
  std::optional<Window> WindowOf(int pid) const {
    std::optional<Window> newest;
    for (Window window : WindowsOf(pid)) {
      if (Viewable(window) && (!newest || window > *newest)) newest = window;
    }
    return newest;
  }

  // Asks for the keyboard focus; true once the server gives it to the window or one inside it.
  bool Focus(Window window) const {
    Display* display = Dpy();
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    Window focused = FocusedWindow();
    while (focused != None && focused != PointerRoot) {
      if (focused == window) return true;
      Window root, parent;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display, focused, &root, &parent, &children, &count) == 0) return false;
      if (children != nullptr) XFree(children);
      if (parent == root) return false;
      focused = parent;
    }
    return false;
  }
};

struct ViewerRow {
  const char* name;
  FileSetup settings;
  bool renders;  // whether the caption comes to show the rate
  FileSetup screen1 = Bytes(ScreenFile(0xFF, 0x02));
  std::string line = "";  // the start of the line on stderr that says why the picture is not shown
};

std::ostream& operator<<(std::ostream& out, const ViewerRow& row) { return out << row.name; }

FileSetup Settings(const std::string& lines) { return Bytes("[SETTINGS]\n" + lines); }

const FileSetup kRed = Bytes(ScreenFile(0xFF, 0x02));

// As a Windows editor saves the file: UTF-16, little-endian, after a byte-order mark.
FileSetup Utf16Settings(const std::string& lines) {
  std::string bytes = "\xFF\xFE";
  for (char ch : "[SETTINGS]\r\n" + lines) bytes += std::string{ch, '\0'};
  return Bytes(bytes);
}

const std::vector<ViewerRow> kViewerRows = {
    {"ModeTheDisplayHas", Settings("width=1024\nheight=768\n"), true},
    {"ModeTheDisplayLacks", Settings("width=640\nheight=480\n"), false, kRed,
     "quillmesh: the display has no 640x480 mode at 60 Hz (it has: 1024x768"},
    {"WidthZero", Settings("width=0\nheight=768\n"), false, kRed, "quillmesh: the display cannot be taken in 0x768"},
    {"HeightMaximum", Settings("width=1024\nheight=65535\n"), false, kRed,
     "quillmesh: the display cannot be taken in 1024x65535 at 60 Hz"},
    {"TextureModeZero", Settings("width=1024\nheight=768\ntexturemode=0\n"), true, kRed,
     "quillmesh: texturemode 0 makes an empty texture; the picture is blank\n"},
    {"TextureMode33", Settings("width=1024\nheight=768\ntexturemode=33\n"), true, kRed,
     "quillmesh: texturemode 33 asks for textures of 8448x6336, which the device cannot make; the picture is "
     "blank\n"},
    {"TextureMode255", Settings("width=1024\nheight=768\ntexturemode=255\n"), true, kRed,
     "quillmesh: texturemode 255 asks for textures of 65280x48960"},
    {"SettingsUtf16", Utf16Settings("width=1024\r\nheight=768\r\n"), true},
    {"SettingsEndlessDevice", LinkTo("/dev/zero"), false, kRed, "quillmesh: the display has no 800x600 mode at 60 Hz"},
    // A screen file nobody writes to must not hold the start-up up.
    {"ScreenNamedPipe", Settings("width=1024\nheight=768\n"), true, Fifo()},
    {"ScreenEndlessDevice", Settings("width=1024\nheight=768\n"), true, LinkTo("/dev/zero")},
};

class HostileViewer : public testing::TestWithParam<ViewerRow> {};

TEST_P(HostileViewer, StopsOrRendersAndEndsOnEscape) {
  const ViewerRow& row = GetParam();
  XSession x;
  ASSERT_NE(x.Dpy(), nullptr) << "no X display; run under tests/support/with-xvfb";

  // The viewer reads its files from its own folder, resolved through links, so it is copied.
  Scratch folder;
  const fs::path program = folder.path() / "quillmesh";
  fs::copy_file(QM_VIEWER_PROGRAM, program);
  fs::permissions(program, fs::perms::all);
  Make(folder.path() / "tessmora.ini", row.settings);
  Make(folder.path() / "texture0.$c", Bytes(ScreenFile(0xFF, 0x47)));
  Make(folder.path() / "texture1.$c", row.screen1);
  const auto before = Snapshot(folder.path());

  RunOptions run;
  run.arguments = {program.string()};
  Child viewer = Spawn(run);
  ASSERT_TRUE(viewer.outcome.started) << viewer.outcome.err;

  std::optional<Window> window;
  ASSERT_TRUE(WaitFor([&] { return (window = x.WindowOf(viewer.pid)).has_value() || !viewer.Running(); },
                      std::chrono::seconds(30)));
  ASSERT_TRUE(window.has_value()) << Collect(viewer, std::chrono::seconds(5)).Describe();

  if (row.renders) {
    EXPECT_TRUE(WaitFor([&] { return x.Name(*window).rfind(kRateCaption, 0) == 0; }, std::chrono::seconds(30)))
        << "caption \"" << x.Name(*window) << "\"";
  } else {
    // A stopped viewer never updates the rate, so its caption keeps the form's own text.
    EXPECT_EQ(x.Name(*window), kInitialCaption);
  }
  ASSERT_TRUE(viewer.Running()) << Collect(viewer, std::chrono::seconds(5)).Describe();

  ASSERT_TRUE(WaitFor([&] { return (window = x.WindowOf(viewer.pid)).has_value() && x.Focus(*window); },
                      std::chrono::seconds(10)))
      << "the window never got the focus";
  x.Tap(XK_Escape);
  const bool endedOnFirst = WaitFor([&] { return !viewer.Running(); }, std::chrono::seconds(5));
  std::string secondTry;
  if (!endedOnFirst) {
    window = x.WindowOf(viewer.pid);
    const bool focused = window.has_value() && x.Focus(*window);
    x.Tap(XK_Escape);
    secondTry = std::string("; a second Esc, with the window ") + (focused ? "focused" : "not focused") + ", ";
  }
  const RunOutcome outcome = Collect(viewer, std::chrono::seconds(5));
  if (!endedOnFirst) secondTry += outcome.exited ? "ended it" : "did not end it either";
  EXPECT_TRUE(endedOnFirst) << "the viewer did not end on Esc" << secondTry << "\n" << outcome.Describe();
  ASSERT_FALSE(outcome.Crashed()) << outcome.Describe();
  // A start-up that could not take the display ends with status 1, so a script learns of it.
  EXPECT_EQ(outcome.status, row.renders ? 0 : 1) << outcome.Describe();
  EXPECT_EQ(Snapshot(folder.path()), before) << "the viewer's folder changed";
  if (row.line.empty()) {
    EXPECT_EQ(outcome.err.find("quillmesh: "), std::string::npos) << outcome.Describe();
  } else {
    EXPECT_NE(outcome.err.find(row.line), std::string::npos) << "no \"" << row.line << "\" in\n" << outcome.Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileViewer, testing::ValuesIn(kViewerRows),
                         [](const testing::TestParamInfo<ViewerRow>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace hostile
