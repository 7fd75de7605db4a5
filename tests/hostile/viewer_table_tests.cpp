// A few hostile settings through the viewer itself on a private X server (run under
// tests/support/with-xvfb --wm --size 1024x768): a device that cannot be made stops rendering,
// the window stays, and Esc, a real key event, still ends the program with status 0.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/hostile/inputs.h"
#include "tests/support/process/subprocess.h"

namespace hostile {
namespace {

using qmtest::Child;
using qmtest::Collect;
using qmtest::RunOptions;
using qmtest::RunOutcome;
using qmtest::Spawn;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kInitialCaption = "Kalvenor_Quillmesh";
const std::string kRateCaption = "FPS = ";

// Windows come and go while the tree is walked; a request about one already gone is no fault.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class XSession {
 public:
  XSession() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreXError); }
  ~XSession() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  Display* get() const { return display_; }

  // The newest viewable window whose _NET_WM_PID is pid: SDL replaces a window by a new one when
  // a renderer needs another kind, so an early one may already be on its way out.
  std::optional<Window> WindowOf(int pid) {
    std::optional<Window> newest;
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    std::vector<Window> pending{DefaultRootWindow(display_)};
    while (!pending.empty()) {
      const Window window = pending.back();
      pending.pop_back();
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                             &data) == Success &&
          data != nullptr) {
        const long owner = count == 1 ? *reinterpret_cast<long*>(data) : -1;
        XFree(data);
        XWindowAttributes attributes{};
        if (owner == pid && XGetWindowAttributes(display_, window, &attributes) != 0 &&
            attributes.map_state == IsViewable && (!newest || window > *newest)) {
          newest = window;
        }
      }
      Window root, parent;
      Window* children = nullptr;
      unsigned int childCount = 0;
      if (XQueryTree(display_, window, &root, &parent, &children, &childCount) != 0) {
        pending.insert(pending.end(), children, children + childCount);
        if (children != nullptr) XFree(children);
      }
    }
    return newest;
  }

  std::string Caption(Window window) {
    const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string caption;
    if (XGetWindowProperty(display_, window, netName, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
      caption.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
      return caption;
    }
    char* name = nullptr;
    if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
      caption = name;
      XFree(name);
    }
    return caption;
  }

  // Asks for the keyboard focus; true once the server gives it to the window or one inside it.
  bool Focus(Window window) {
    XRaiseWindow(display_, window);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
    Window focused = None;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    while (focused != None && focused != PointerRoot) {
      if (focused == window) return true;
      Window root, parent;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display_, focused, &root, &parent, &children, &count) == 0) return false;
      if (children != nullptr) XFree(children);
      if (parent == root) return false;
      focused = parent;
    }
    return false;
  }

  void PressEscape() {
    const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
    XTestFakeKeyEvent(display_, escape, True, CurrentTime);
    XTestFakeKeyEvent(display_, escape, False, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

// Polls cond until it holds or the deadline passes; the pause between tries is the X server's
// round trip plus a few milliseconds.
template <typename Condition>
bool WaitFor(Condition cond, std::chrono::milliseconds within) {
  const auto deadline = Clock::now() + within;
  while (Clock::now() < deadline) {
    if (cond()) return true;
    pollfd none{};
    poll(&none, 0, 10);
  }
  return cond();
}

struct ViewerRow {
  const char* name;
  FileSetup settings;
  bool renders;  // whether the caption comes to show the rate
  FileSetup screen1 = Bytes(ScreenFile(0xFF, 0x02));
};

std::ostream& operator<<(std::ostream& out, const ViewerRow& row) { return out << row.name; }

FileSetup Settings(const std::string& lines) { return Bytes("[SETTINGS]\n" + lines); }

const std::vector<ViewerRow> kViewerRows = {
    {"ModeTheDisplayHas", Settings("width=1024\nheight=768\n"), true},
    {"ModeTheDisplayLacks", Settings("width=640\nheight=480\n"), false},
    {"WidthZero", Settings("width=0\nheight=768\n"), false},
    {"HeightMaximum", Settings("width=1024\nheight=65535\n"), false},
    {"TextureMode33", Settings("width=1024\nheight=768\ntexturemode=33\n"), true},
    {"TextureMode255", Settings("width=1024\nheight=768\ntexturemode=255\n"), true},
    {"SettingsEndlessDevice", LinkTo("/dev/zero"), false},
    // A screen file nobody writes to must not hold the start-up up.
    {"ScreenNamedPipe", Settings("width=1024\nheight=768\n"), true, Fifo()},
    {"ScreenEndlessDevice", Settings("width=1024\nheight=768\n"), true, LinkTo("/dev/zero")},
};

class HostileViewer : public testing::TestWithParam<ViewerRow> {};

TEST_P(HostileViewer, StopsOrRendersAndEndsOnEscape) {
  const ViewerRow& row = GetParam();
  XSession x;
  ASSERT_NE(x.get(), nullptr) << "no X display; run under tests/support/with-xvfb";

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
    EXPECT_TRUE(WaitFor([&] { return x.Caption(*window).rfind(kRateCaption, 0) == 0; }, std::chrono::seconds(30)))
        << "caption \"" << x.Caption(*window) << "\"";
  } else {
    // A stopped viewer never updates the rate, so its caption keeps the form's own text.
    EXPECT_EQ(x.Caption(*window), kInitialCaption);
  }
  ASSERT_TRUE(viewer.Running()) << Collect(viewer, std::chrono::seconds(5)).Describe();

  ASSERT_TRUE(WaitFor([&] { return (window = x.WindowOf(viewer.pid)).has_value() && x.Focus(*window); },
                      std::chrono::seconds(10)))
      << "the window never got the focus";
  x.PressEscape();
  const bool endedOnFirst = WaitFor([&] { return !viewer.Running(); }, std::chrono::seconds(5));
  std::string secondTry;
  if (!endedOnFirst) {
    window = x.WindowOf(viewer.pid);
    const bool focused = window.has_value() && x.Focus(*window);
    x.PressEscape();
    secondTry = std::string("; a second Esc, with the window ") + (focused ? "focused" : "not focused") + ", ";
  }
  const RunOutcome outcome = Collect(viewer, std::chrono::seconds(5));
  if (!endedOnFirst) secondTry += outcome.exited ? "ended it" : "did not end it either";
  EXPECT_TRUE(endedOnFirst) << "the viewer did not end on Esc" << secondTry << "\n" << outcome.Describe();
  ASSERT_FALSE(outcome.Crashed()) << outcome.Describe();
  EXPECT_EQ(outcome.status, 0) << outcome.Describe();
  EXPECT_EQ(Snapshot(folder.path()), before) << "the viewer's folder changed";
}

INSTANTIATE_TEST_SUITE_P(Table, HostileViewer, testing::ValuesIn(kViewerRows),
                         [](const testing::TestParamInfo<ViewerRow>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace hostile
