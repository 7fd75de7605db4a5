#include "platform/vcl/x11_error_guard.h"

#include <X11/Xlib.h>

namespace vcl_detail {
namespace {

XErrorHandler previousHandler = nullptr;

int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void GuardAgainstVanishedWindows() {
  const XErrorHandler current = XSetErrorHandler(IgnoreVanishedWindows);
  if (current != IgnoreVanishedWindows) previousHandler = current;
}

}  // namespace vcl_detail
