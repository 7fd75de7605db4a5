/*
 * Installs process-wide Xlib handlers and sends a few raw X requests about windows. BadWindow
 * errors are dropped, and other errors go on to the handler found at installation. The guard set
 * before SDL's video starts and the one set after it each remember their own predecessor, so the
 * chain can run through SDL's handler without looping.
 */
#include "platform/vcl/sdl2/x11_error_guard.h"

#include <X11/Xlib.h>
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
  // A forked child inherits this handler but has another process id, so it exits without printing.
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
  // A second call finds this handler already installed; saving it as its own predecessor would
  // make it call itself without end.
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
  // Brings events still on their way into the local queue, where the loop below can find them.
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
  // XGetGeometry measures from the parent, which may be a window manager's frame, so the corner is
  // translated to root coordinates: a client at 4,24 in a borderless frame at 100,50 gives 104,74.
  if (XTranslateCoordinates(connection, window, root, 0, 0, &atX, &atY, &child) == 0) return;
  if (atX == x && atY == y) return;
  XMoveWindow(connection, window, x, y);
  XFlush(connection);
}

}  // namespace vcl_detail
