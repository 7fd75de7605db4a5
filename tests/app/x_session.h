// A client of the X server the viewer runs on: the window tree, window names and states, the
// screen read back, and key presses sent through XTest.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace xsession {

using Clock = std::chrono::steady_clock;

// Polls cond until it holds or the deadline passes; the short pause keeps the X server and the
// viewer free to run and is no part of any expectation.
inline bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (cond()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class XSession {
 public:
  XSession() : display_(XOpenDisplay(nullptr)) {
    // Windows come and go while the tree is walked; a vanished window is no error here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XSession() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Open() const { return display_ != nullptr; }
  void Sync() const { XSync(display_, False); }
  Display* Dpy() const { return display_; }
  Window Root() const { return DefaultRootWindow(display_); }
  int Width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
  int Height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

  std::vector<Window> AllWindows() const {
    std::vector<Window> out;
    Collect(Root(), out);
    return out;
  }

  std::optional<pid_t> Pid(Window window) const {
    const auto value = Cardinal(window, "_NET_WM_PID");
    if (!value) return std::nullopt;
    return static_cast<pid_t>(*value);
  }

  std::string Name(Window window) const {
    const std::string utf8 = Property(window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"));
    if (!utf8.empty()) return utf8;
    char* name = nullptr;
    std::string plain;
    if (XFetchName(display_, window, &name) && name != nullptr) {
      plain = name;
      XFree(name);
    }
    return plain;
  }

  // The client windows of process pid, top-level first as the tree lists them.
  std::vector<Window> WindowsOf(pid_t pid) const {
    std::vector<Window> out;
    for (Window window : AllWindows()) {
      if (Pid(window) == pid) out.push_back(window);
    }
    return out;
  }

  // ICCCM WM_STATE: 1 normal, 3 iconic; nullopt where the window manager set none.
  std::optional<long> WmState(Window window) const {
    const ::Atom wmState = Intern("WM_STATE");
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> state;
    if (XGetWindowProperty(display_, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && format == 32 && count >= 1) {
      state = reinterpret_cast<long*>(data)[0];
    }
    if (data != nullptr) XFree(data);
    return state;
  }

  bool Exists(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0;
  }

  bool Viewable(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
  }

  Window Focus() const {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
  }

  // The whole screen as 0x00RRGGBB pixels, row after row.
  bool Grab(std::vector<std::uint32_t>& pixels) const {
    const int width = Width();
    const int height = Height();
    XImage* image = XGetImage(display_, Root(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    pixels.resize(static_cast<std::size_t>(width) * height);
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
      for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) *
                                                                                  image->bytes_per_line);
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = row[x] & 0xFFFFFFu;
      }
      XDestroyImage(image);
      return true;
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
      }
    }
    XDestroyImage(image);
    return true;
  }

  void Iconify(Window window) const {
    XIconifyWindow(display_, window, DefaultScreen(display_));
    XFlush(display_);
  }

  // What a task bar does to bring a window back: _NET_ACTIVE_WINDOW from a pager.
  void Activate(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
  }

  void PressKey(KeySym keysym) const {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    XFlush(display_);
  }

 private:
  ::Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

  void Collect(Window window, std::vector<Window>& out) const {
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
      out.push_back(children[i]);
      Collect(children[i], out);
    }
    if (children != nullptr) XFree(children);
  }

  std::optional<unsigned long> Cardinal(Window window, const char* name) const {
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display_, window, Intern(name), 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
      value = reinterpret_cast<unsigned long*>(data)[0];
    }
    if (data != nullptr) XFree(data);
    return value;
  }

  std::string Property(Window window, ::Atom property, ::Atom type) const {
    ::Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display_, window, property, 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 8) {
      text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return text;
  }

  Display* display_;
};

}  // namespace xsession
