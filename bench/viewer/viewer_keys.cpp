// Keys for a running viewer, sent through XTest on the X server of DISPLAY, for the measuring
// scripts beside this file: what a user does, without a screenshot or anything else the server
// would have to draw.
//
//   qm_viewer_keys PID KEYSYM...   taps each key in turn (X keysym names: Next, Prior, Tab, f, l,
//                                  Escape), once a window of process PID holds the focus; status 1
//                                  when none does within 10 s, so no key goes astray unseen
//   qm_viewer_keys PID --caption   prints the caption of PID's window

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/x11/x_client.h"

namespace {

using namespace std::chrono_literals;

// The window of pid that holds the focus, or None: the focus may sit on a child of it.
Window FocusedWindowOf(const qmtest::XClient& x, pid_t pid) {
  for (Window window = x.FocusedWindow(); window != None && window != PointerRoot && window != x.Root();) {
    if (x.Pid(window) == pid) return window;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x.Dpy(), window, &root, &parent, &children, &count) == 0) return None;
    if (children != nullptr) XFree(children);
    window = parent;
  }
  return None;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PID KEYSYM... | PID --caption\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  const long pid = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || pid <= 0) {
    std::fprintf(stderr, "%s: %s is not a process id\n", argv[0], argv[1]);
    return 2;
  }
  qmtest::XClient x(qmtest::XErrors::IgnoreAll);
  if (!x.Open()) {
    std::fprintf(stderr, "%s: cannot open the X display\n", argv[0]);
    return 1;
  }
  if (std::string(argv[2]) == "--caption") {
    for (Window window : x.WindowsOf(static_cast<pid_t>(pid))) {
      const std::string name = x.Name(window);
      if (!name.empty()) {
        std::printf("%s\n", name.c_str());
        return 0;
      }
    }
    std::fprintf(stderr, "%s: process %ld has no window with a caption\n", argv[0], pid);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    if (XStringToKeysym(argv[i]) == NoSymbol) {
      std::fprintf(stderr, "%s: %s is no X keysym name\n", argv[0], argv[i]);
      return 2;
    }
  }
  if (!qmtest::WaitFor([&] { return FocusedWindowOf(x, static_cast<pid_t>(pid)) != None; }, 10s)) {
    std::fprintf(stderr, "%s: no window of process %ld has the focus\n", argv[0], pid);
    return 1;
  }
  for (int i = 2; i < argc; ++i) x.Tap(XStringToKeysym(argv[i]));
  return 0;
}
