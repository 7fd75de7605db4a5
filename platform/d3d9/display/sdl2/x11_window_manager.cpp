#include "platform/d3d9/display/sdl2/x11_window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace d3d9 {
namespace {

// The window that _NET_SUPPORTING_WM_CHECK names on `of`, or None.
::Window SupportingCheck(::Display* display, ::Window of, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ::Window named = None;
  if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && type == XA_WINDOW && format == 32 && count == 1) {
    named = static_cast<::Window>(*reinterpret_cast<const unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return named;
}

int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

}  // namespace

bool X11WindowManagerRuns(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  ::Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  const ::Window named = SupportingCheck(display, DefaultRootWindow(display), check);
  if (named == None) return false;
  // A manager that died leaves its property behind; the named window then is gone or no longer
  // names itself.
  XSync(display, False);
  auto* previous = XSetErrorHandler(&IgnoreErrors);
  const bool alive = SupportingCheck(display, named, check) == named;
  XSync(display, False);
  XSetErrorHandler(previous);
  return alive;
}

}  // namespace d3d9
