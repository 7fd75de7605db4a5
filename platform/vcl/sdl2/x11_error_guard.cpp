#include "platform/vcl/sdl2/x11_error_guard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace vcl_detail {
namespace {

XErrorHandler previousHandler = nullptr;
pid_t mainProcess = 0;

XErrorHandler handlerBeforeVideo = nullptr;

int IgnoreVanishedWindowsOutsideVideo(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return handlerBeforeVideo != nullptr ? handlerBeforeVideo(display, error) : 0;
}

int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

int EndAtOnce(Display* display) {
  if (getpid() == mainProcess) {
    // DisplayString reads the client's own record; nothing goes to the server.
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    std::string line = std::string(program_invocation_short_name) + ": lost the connection to the X display " +
                       (name != nullptr ? name : "") + "\n";
    ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    (void)written;
  }
  _exit(1);
}

}  // namespace

void GuardAgainstVanishedWindows() {
  const XErrorHandler current = XSetErrorHandler(IgnoreVanishedWindows);
  if (current != IgnoreVanishedWindows) previousHandler = current;
}

void GuardBeforeVideo() {
  const XErrorHandler current = XSetErrorHandler(IgnoreVanishedWindowsOutsideVideo);
  if (current != IgnoreVanishedWindowsOutsideVideo) handlerBeforeVideo = current;
}

void EndAtOnceOnLostConnection() {
  mainProcess = getpid();
  XSetIOErrorHandler(EndAtOnce);
}

void Sync(void* display) { XSync(static_cast<Display*>(display), False); }

void TakeFocusBack(void* display, unsigned long window) {
  auto* connection = static_cast<Display*>(display);
  XSync(connection, False);
  XEvent event;
  while (XCheckTypedWindowEvent(connection, window, FocusOut, &event) ||
         XCheckTypedWindowEvent(connection, window, FocusIn, &event)) {
  }
  XSetInputFocus(connection, PointerRoot, RevertToParent, CurrentTime);
  XSetInputFocus(connection, window, RevertToParent, CurrentTime);
  XSync(connection, False);
}

void MoveToOrigin(void* display, unsigned long window, int x, int y) {
  auto* connection = static_cast<Display*>(display);
  Window root = 0, child = 0;
  int atX = 0, atY = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(connection, window, &root, &atX, &atY, &width, &height, &border, &depth) == 0) return;
  if (XTranslateCoordinates(connection, window, root, 0, 0, &atX, &atY, &child) == 0) return;
  if (atX == x && atY == y) return;
  XMoveWindow(connection, window, x, y);
  XFlush(connection);
}

namespace {

// Unmapped, and no WM_STATE or a withdrawn one: the window is nobody's to manage (ICCCM 4.1.3.1).
bool HeldByNoManager(Display* connection, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection, window, &attributes) == 0 || attributes.map_state != IsUnmapped) return false;
  if (attributes.override_redirect) return false;
  const Atom wmState = XInternAtom(connection, "WM_STATE", True);
  if (wmState == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool unmanaged = true;
  if (XGetWindowProperty(connection, window, wmState, 0, 1, False, wmState, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && format == 32 && count == 1) {
    unmanaged = *reinterpret_cast<const unsigned long*>(data) == WithdrawnState;
  }
  if (data != nullptr) XFree(data);
  return unmanaged;
}

void SetOverrideRedirect(Display* connection, Window window, bool on) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = on ? True : False;
  XChangeWindowAttributes(connection, window, CWOverrideRedirect, &attributes);
}

}  // namespace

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

}  // namespace vcl_detail
