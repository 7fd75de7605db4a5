// A client of the X server the tests run on, on a connection of its own: the window tree, window
// names, properties and states, the screen read back, key events sent through XTest and the
// requests a window manager or a task bar acts on.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/wait/wait_for.h"

namespace qmtest {

// What becomes of X errors in the whole process: the handler is process-wide, so it also
// covers the connections of the code under test.
enum class XErrors {
  // Left to whatever handler the process has; only the walks and queries that race windows
  // going away ignore errors, for their own duration.
  Scoped,
  // Every error ignored from the moment the client opens.
  IgnoreAll,
  // BadWindow ignored, any other error reported and the program ended.
  TolerateVanishedWindows,
};

class XClient {
 public:
  explicit XClient(XErrors errors = XErrors::Scoped) {
    if (errors == XErrors::IgnoreAll) XSetErrorHandler(IgnoreErrors);
    if (errors == XErrors::TolerateVanishedWindows) XSetErrorHandler(TolerateVanishedWindows);
    display_ = XOpenDisplay(nullptr);
  }
  ~XClient() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // Xlib is used from several threads, each with its own connection.
  static void InitThreads() { XInitThreads(); }

  bool Open() const { return display_ != nullptr; }
  Display* Dpy() const { return display_; }
  void Sync() const { XSync(display_, False); }
  Window Root() const { return DefaultRootWindow(display_); }
  int Width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
  int Height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

  // ---- the window tree ----

  // Every window below the root, each parent before its children.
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

  // The client windows of process pid, top-level first as the tree lists them.
  std::vector<Window> WindowsOf(pid_t pid) const {
    std::vector<Window> out;
    for (Window window : AllWindows()) {
      if (Pid(window) == pid) out.push_back(window);
    }
    return out;
  }

  // Searches the whole tree below the root, topmost first, for a viewable window with this name.
  Window FindViewableByName(const std::string& name) const {
    const Ignoring ignoring(display_);
    std::vector<Window> pending{Root()};
    while (!pending.empty()) {
      const Window window = pending.back();
      pending.pop_back();
      if (window != Root() && ViewableUnchecked(window) && (NetWmName(window) == name || WmName(window) == name)) {
        return window;
      }
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0 && children != nullptr) {
        pending.insert(pending.end(), children, children + count);
        XFree(children);
      }
    }
    return 0;
  }

  bool Exists(Window window) const {
    const Ignoring ignoring(display_);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0;
  }

  bool Viewable(Window window) const {
    const Ignoring ignoring(display_);
    return ViewableUnchecked(window);
  }

  // The window's client area on the root: x, y, width, height.
  bool Geometry(Window window, int* x, int* y, int* width, int* height) const {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
    Window child = 0;
    XTranslateCoordinates(display_, window, Root(), 0, 0, x, y, &child);
    *width = attributes.width;
    *height = attributes.height;
    return true;
  }

  // True when window a stands above window b in the root's stacking order (each counted by the
  // top-level window that holds it: the window manager's frame, where there is one).
  bool StackedAbove(Window a, Window b) const {
    const Window topA = TopLevelOf(a), topB = TopLevelOf(b);
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (topA == None || topB == None || !XQueryTree(display_, Root(), &root, &parent, &children, &count)) return false;
    int indexA = -1, indexB = -1;
    for (unsigned i = 0; i < count; ++i) {  // bottom first
      if (children[i] == topA) indexA = static_cast<int>(i);
      if (children[i] == topB) indexB = static_cast<int>(i);
    }
    if (children != nullptr) XFree(children);
    return indexA >= 0 && indexB >= 0 && indexA > indexB;
  }

  // The child of the root that holds window, None when it has gone.
  Window TopLevelOf(Window window) const {
    for (;;) {
      Window root = None, parent = None;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return None;
      if (children != nullptr) XFree(children);
      if (parent == root || parent == None) return window;
      window = parent;
    }
  }

  // ---- names and states ----

  // The UTF-8 _NET_WM_NAME, or "" when absent.
  std::string NetWmName(Window window) const {
    return Text(window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), false);
  }

  // _NET_WM_ICON as stored: for each size, width, height and the ARGB pixels; none when absent.
  std::vector<long> NetWmIcon(Window window) const { return Longs(window, Intern("_NET_WM_ICON"), XA_CARDINAL, 1 << 20); }

  // The WM_NAME of whatever type it was stored with, or "" when absent.
  std::string WmName(Window window) const { return Text(window, XA_WM_NAME, AnyPropertyType, false); }

  // _NET_WM_NAME where set, else the Latin-1 WM_NAME.
  std::string Name(Window window) const {
    const std::string utf8 = Text(window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), true);
    if (!utf8.empty()) return utf8;
    char* name = nullptr;
    std::string plain;
    if (XFetchName(display_, window, &name) && name != nullptr) {
      plain = name;
      XFree(name);
    }
    return plain;
  }

  // Atom names in a window's _NET_WM_STATE.
  std::vector<std::string> NetWmState(Window window) const {
    std::vector<std::string> names;
    for (long atom : Longs(window, Intern("_NET_WM_STATE"), XA_ATOM)) {
      char* name = XGetAtomName(display_, static_cast<::Atom>(atom));
      if (name != nullptr) {
        names.emplace_back(name);
        XFree(name);
      }
    }
    return names;
  }

  // ICCCM WM_STATE: 1 normal, 3 iconic; nullopt where the window manager set none.
  std::optional<long> WmState(Window window) const {
    const ::Atom wmState = Intern("WM_STATE");
    const std::vector<long> fields = Longs(window, wmState, wmState, 2);
    if (fields.empty()) return std::nullopt;
    return fields[0];
  }

  // The decorations field of _MOTIF_WM_HINTS, or -1 when the window has no such hints.
  long MotifDecorations(Window window) const {
    const ::Atom hints = Intern("_MOTIF_WM_HINTS");
    const std::vector<long> fields = Longs(window, hints, hints);
    if (fields.size() < 3) return -1;
    if ((fields[0] & 2) == 0) return -1;  // the decorations field is not in use
    return fields[2];
  }

  bool HasWindowManager() const { return !Longs(Root(), Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW).empty(); }

  Window FocusedWindow() const {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
  }

  // ---- the screen ----

  // The whole screen as 0x00RRGGBB pixels, row after row.
  bool Grab(std::vector<std::uint32_t>& pixels) const { return GrabArea(0, 0, Width(), Height(), pixels); }

  // A part of the screen the same way, its rows width pixels apart.
  bool GrabArea(int x, int y, int width, int height, std::vector<std::uint32_t>& pixels) const {
    XImage* image = XGetImage(display_, Root(), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const auto w = static_cast<std::size_t>(width);
    pixels.resize(w * static_cast<std::size_t>(height));
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
        image->green_mask == 0xFF00 && image->blue_mask == 0xFF) {
      for (int row = 0; row < height; ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(row) *
                                                                                   image->bytes_per_line);
        for (int column = 0; column < width; ++column) {
          pixels[static_cast<std::size_t>(row) * w + static_cast<std::size_t>(column)] = line[column] & 0xFFFFFFu;
        }
      }
    } else {
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
          const unsigned long p = XGetPixel(image, column, row);
          pixels[static_cast<std::size_t>(row) * w + static_cast<std::size_t>(column)] =
              Channel(p, image->red_mask) << 16 | Channel(p, image->green_mask) << 8 | Channel(p, image->blue_mask);
        }
      }
    }
    XDestroyImage(image);
    return true;
  }

  // 0xRRGGBB of one pixel of the screen, 0xFFFFFFFF when it cannot be read.
  std::uint32_t RootPixel(int x, int y) const {
    std::vector<std::uint32_t> pixel;
    return GrabArea(x, y, 1, 1, pixel) ? pixel[0] : 0xFFFFFFFFu;
  }

  // ---- what a user, a task bar or another program does ----

  void Key(KeySym keysym, bool press) const {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XSync(display_, False);
  }

  // Presses the modifiers, taps the key, releases the modifiers in reverse.
  void Tap(KeySym keysym, const std::vector<KeySym>& modifiers = {}) const {
    for (KeySym modifier : modifiers) Key(modifier, true);
    Key(keysym, true);
    Key(keysym, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Key(*it, false);
  }

  // Has the server send the window an exposure of its whole area.
  void ExposeAll(Window window) const {
    XClearArea(display_, window, 0, 0, 0, 0, True);
    XSync(display_, False);
  }

  void Iconify(Window window) const {
    XIconifyWindow(display_, window, DefaultScreen(display_));
    XSync(display_, False);
  }

  // What a task bar does to bring a window back: _NET_ACTIVE_WINDOW from a pager.
  void Activate(Window window) const { RootMessage(window, "_NET_ACTIVE_WINDOW", 2, CurrentTime); }

  // Asks the window manager to close the window, as its close button does.
  void RequestClose(Window window) const { RootMessage(window, "_NET_CLOSE_WINDOW", CurrentTime, 2); }

  void SetFocus(Window window) const {
    const Ignoring ignoring(display_);
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  }

  // Closes the connection of the client that made the window.
  void KillClientOf(Window window) const {
    XKillClient(display_, window);
    XSync(display_, False);
  }

 private:
  // Windows come and go while the tree is walked; errors about vanished ones are expected.
  static int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

  static int TolerateVanishedWindows(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    std::fprintf(stderr, "X error %d on request %d\n", error->error_code, error->request_code);
    std::abort();
  }

  // Errors ignored while it lives; the requests made meanwhile are answered before it ends.
  class Ignoring {
   public:
    explicit Ignoring(Display* display) : display_(display), previous_(XSetErrorHandler(IgnoreErrors)) {}
    ~Ignoring() {
      XSync(display_, False);
      XSetErrorHandler(previous_);
    }
    Ignoring(const Ignoring&) = delete;
    Ignoring& operator=(const Ignoring&) = delete;

   private:
    Display* display_;
    XErrorHandler previous_;
  };

  ::Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

  bool ViewableUnchecked(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
  }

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

  // A property as Xlib hands it over; format 0 when the window has none of this type.
  struct Raw {
    int format = 0;
    unsigned long count = 0;
    std::vector<unsigned char> bytes;
  };

  Raw Property(Window window, ::Atom property, ::Atom type, long length) const {
    Raw raw;
    ::Atom actual = None;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, length, False, type, &actual, &raw.format, &raw.count,
                           &after, &data) != Success ||
        data == nullptr) {
      return {};
    }
    // Xlib hands 32-bit items over as longs and 16-bit ones as shorts.
    std::size_t size = raw.count;
    if (raw.format == 16) size = raw.count * sizeof(short);
    if (raw.format == 32) size = raw.count * sizeof(long);
    raw.bytes.assign(data, data + size);
    XFree(data);
    return raw;
  }

  // A text property; with eightBitOnly, "" unless it is stored in 8-bit items.
  std::string Text(Window window, ::Atom property, ::Atom type, bool eightBitOnly) const {
    const Raw raw = Property(window, property, type, 4096);
    if (eightBitOnly && raw.format != 8) return {};
    return std::string(raw.bytes.begin(), raw.bytes.end());
  }

  // The items of a 32-bit property, or none when it is absent or of another format.
  std::vector<long> Longs(Window window, ::Atom property, ::Atom type, long length = 4096) const {
    const Raw raw = Property(window, property, type, length);
    if (raw.format != 32 || raw.count == 0) return {};
    std::vector<long> items(raw.count);
    std::memcpy(items.data(), raw.bytes.data(), items.size() * sizeof(long));
    return items;
  }

  std::optional<unsigned long> Cardinal(Window window, const char* name) const {
    const std::vector<long> items = Longs(window, Intern(name), XA_CARDINAL, 1);
    if (items.size() != 1) return std::nullopt;
    return static_cast<unsigned long>(items[0]);
  }

  static std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
    unsigned long value = pixel & mask;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      value >>= 1;
    }
    return static_cast<std::uint32_t>(value);
  }

  void RootMessage(Window window, const char* type, long data0, long data1) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = data0;
    event.xclient.data.l[1] = data1;
    XSendEvent(display_, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
  }

  Display* display_ = nullptr;
};

}  // namespace qmtest
