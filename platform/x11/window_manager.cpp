#include "platform/x11/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>

namespace x11 {
namespace {

// The first 32-bit item of `property` on `window`, where it is there with type `type`.
std::optional<unsigned long> FirstItem(Display* display, Window window, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> item;
  if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && actual == type && format == 32 && count == 1) {
    item = *reinterpret_cast<const unsigned long*>(data);
  }
  if (data != nullptr) XFree(data);
  return item;
}

// The window that _NET_SUPPORTING_WM_CHECK names on `of`, or None.
Window SupportingCheck(Display* display, Window of, Atom check) {
  return static_cast<Window>(FirstItem(display, of, check, XA_WINDOW).value_or(None));
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Unmapped, and no WM_STATE or a withdrawn one: the window is nobody's to manage (ICCCM 4.1.3.1).
bool HeldByNoManager(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsUnmapped ||
      attributes.override_redirect) {
    return false;
  }
  const Atom wmState = XInternAtom(display, "WM_STATE", True);
  if (wmState == None) return true;
  const std::optional<unsigned long> state = FirstItem(display, window, wmState, wmState);
  return !state || *state == WithdrawnState;
}

void SetOverrideRedirect(Display* display, Window window, bool on) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = on ? True : False;
  XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
}

}  // namespace

bool WindowManagerRuns(void* display) {
  auto* connection = static_cast<Display*>(display);
  if (connection == nullptr) return false;
  const Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  const Window named = SupportingCheck(connection, DefaultRootWindow(connection), check);
  if (named == None) return false;
  // A manager that died leaves its property behind; the named window then is gone or no longer
  // names itself.
  XSync(connection, False);
  auto* previous = XSetErrorHandler(&IgnoreErrors);
  const bool alive = SupportingCheck(connection, named, check) == named;
  XSync(connection, False);
  XSetErrorHandler(previous);
  return alive;
}

UnredirectedGeometry::UnredirectedGeometry(void* display, unsigned long window) : display_(display), window_(window) {
  if (display_ == nullptr || window_ == 0) return;
  auto* connection = static_cast<Display*>(display_);
  active_ = HeldByNoManager(connection, window_);
  if (active_) SetOverrideRedirect(connection, window_, true);
}

UnredirectedGeometry::~UnredirectedGeometry() {
  if (!active_) return;
  // Back before anything can map the window, so that a manager takes it as it would have.
  auto* connection = static_cast<Display*>(display_);
  SetOverrideRedirect(connection, window_, false);
  XFlush(connection);
}

}  // namespace x11
