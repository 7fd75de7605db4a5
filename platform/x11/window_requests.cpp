#include "platform/x11/window_requests.h"

#include <X11/Xlib.h>

namespace x11 {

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

}  // namespace x11
