#include "tests/platform/vcl/x_probe.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <thread>

void XProbe::InitThreads() { XInitThreads(); }

XProbe::XProbe() : display_(XOpenDisplay(nullptr)) {}

XProbe::~XProbe() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

XWindow XProbe::Root() const { return DefaultRootWindow(display_); }

void XProbe::ScreenSize(int* width, int* height) {
  *width = DisplayWidth(display_, DefaultScreen(display_));
  *height = DisplayHeight(display_, DefaultScreen(display_));
}

void XProbe::ExposeAll(XWindow window) {
  XClearArea(display_, window, 0, 0, 0, 0, True);
  XSync(display_, False);
}

namespace {

// Property bytes of a window, or empty when it has none of this type.
std::vector<unsigned char> Property(Display* display, Window window, const char* name, Atom type, int* format,
                                    unsigned long* count) {
  Atom actualType = None;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  *count = 0;
  const Atom atom = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, window, atom, 0, 4096, False, type, &actualType, format, &items, &after, &data) !=
          Success ||
      data == nullptr) {
    return {};
  }
  std::size_t bytes = items;
  if (*format == 16) bytes = items * sizeof(short);
  if (*format == 32) bytes = items * sizeof(long);
  std::vector<unsigned char> result(data, data + bytes);
  XFree(data);
  *count = items;
  return result;
}

// Windows come and go while the tree is walked; errors about vanished ones are expected.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::string XProbe::NetWmName(Window window) {
  int format = 0;
  unsigned long count = 0;
  const auto bytes =
      Property(display_, window, "_NET_WM_NAME", XInternAtom(display_, "UTF8_STRING", False), &format, &count);
  return std::string(bytes.begin(), bytes.end());
}

std::string XProbe::WmName(Window window) {
  int format = 0;
  unsigned long count = 0;
  const auto bytes = Property(display_, window, "WM_NAME", AnyPropertyType, &format, &count);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> XProbe::NetWmState(Window window) {
  int format = 0;
  unsigned long count = 0;
  const auto bytes = Property(display_, window, "_NET_WM_STATE", XA_ATOM, &format, &count);
  std::vector<std::string> names;
  const auto* atoms = reinterpret_cast<const long*>(bytes.data());
  for (unsigned long i = 0; i < count; ++i) {
    char* name = XGetAtomName(display_, static_cast<Atom>(atoms[i]));
    if (name != nullptr) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

long XProbe::MotifDecorations(Window window) {
  int format = 0;
  unsigned long count = 0;
  const Atom type = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
  const auto bytes = Property(display_, window, "_MOTIF_WM_HINTS", type, &format, &count);
  if (count < 3) return -1;
  const auto* fields = reinterpret_cast<const long*>(bytes.data());
  if ((fields[0] & 2) == 0) return -1;  // the decorations field is not in use
  return fields[2];
}

XWindow XProbe::FindViewableByName(const std::string& name) {
  auto* previous = XSetErrorHandler(IgnoreErrors);
  const XWindow found = FindViewable(name);
  XSync(display_, False);
  XSetErrorHandler(previous);
  return found;
}

XWindow XProbe::FindViewable(const std::string& name) {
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

bool XProbe::Viewable(Window window) {
  XWindowAttributes attributes{};
  auto* previous = XSetErrorHandler(IgnoreErrors);
  const bool ok = XGetWindowAttributes(display_, window, &attributes) != 0;
  XSync(display_, False);
  XSetErrorHandler(previous);
  return ok && attributes.map_state == IsViewable;
}

bool XProbe::Exists(Window window) {
  XWindowAttributes attributes{};
  auto* previous = XSetErrorHandler(IgnoreErrors);
  const bool ok = XGetWindowAttributes(display_, window, &attributes) != 0;
  XSync(display_, False);
  XSetErrorHandler(previous);
  return ok;
}

bool XProbe::Geometry(Window window, int* x, int* y, int* width, int* height) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
  Window child = 0;
  XTranslateCoordinates(display_, window, Root(), 0, 0, x, y, &child);
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

std::uint32_t XProbe::RootPixel(int x, int y) {
  XImage* image = XGetImage(display_, Root(), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0xFFFFFFFFu;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<std::uint32_t>(pixel & 0xFFFFFFu);
}

bool XProbe::HasWindowManager() {
  int format = 0;
  unsigned long count = 0;
  return !Property(display_, Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &format, &count).empty();
}

void XProbe::Key(unsigned long keysym, bool press) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
  XSync(display_, False);
}

void XProbe::Tap(unsigned long keysym, const std::vector<unsigned long>& modifiers) {
  for (unsigned long modifier : modifiers) Key(modifier, true);
  Key(keysym, true);
  Key(keysym, false);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Key(*it, false);
}

void XProbe::Iconify(Window window) {
  XIconifyWindow(display_, window, DefaultScreen(display_));
  XSync(display_, False);
}

void XProbe::RootMessage(Window window, const char* type, long data0, long data1) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, type, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = data0;
  event.xclient.data.l[1] = data1;
  XSendEvent(display_, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display_, False);
}

void XProbe::Activate(Window window) { RootMessage(window, "_NET_ACTIVE_WINDOW", 2, CurrentTime); }

void XProbe::RequestClose(Window window) { RootMessage(window, "_NET_CLOSE_WINDOW", CurrentTime, 2); }

void XProbe::Focus(Window window) {
  auto* previous = XSetErrorHandler(IgnoreErrors);
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
  XSetErrorHandler(previous);
}

void XProbe::KillClientOf(XWindow window) {
  XKillClient(display_, window);
  XSync(display_, False);
}

void XProbe::Sync() { XSync(display_, False); }

bool WaitFor(const std::function<bool()>& cond, const std::function<void()>& step, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (step) step();
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool XProbe::ViewableUnchecked(XWindow window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
}
