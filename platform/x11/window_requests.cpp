#include "platform/x11/window_requests.h"

#include <X11/Xlib.h>

#include <string_view>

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

int DroppedUriCount(void* display, unsigned long window, const char* property) {
  auto* connection = static_cast<Display*>(display);
  const Atom name = XInternAtom(connection, property, True);
  const Atom uriList = XInternAtom(connection, "text/uri-list", True);
  if (name == None || uriList == None) return -1;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(connection, window, name, 0, 1L << 20, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) != Success)
    return -1;
  int entries = -1;
  if (data != nullptr && type == uriList && format == 8) {
    entries = 0;
    const std::string_view list(reinterpret_cast<const char*>(data), count);
    for (std::size_t start = 0; start < list.size();) {
      std::size_t end = list.find_first_of("\r\n", start);
      if (end == std::string_view::npos) end = list.size();
      if (end > start && list[start] != '#') ++entries;
      start = end + 1;
    }
  }
  if (data != nullptr) XFree(data);
  return entries;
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
