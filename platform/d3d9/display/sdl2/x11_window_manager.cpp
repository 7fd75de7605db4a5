#include "platform/d3d9/display/sdl2/x11_window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// Unmapped, and no WM_STATE or a withdrawn one: nobody's to manage (ICCCM 4.1.3.1).
bool HeldByNoManager(::Display* display, ::Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsUnmapped ||
      attributes.override_redirect) {
    return false;
  }
  const Atom wmState = XInternAtom(display, "WM_STATE", True);
  if (wmState == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool unmanaged = true;
  if (XGetWindowProperty(display, window, wmState, 0, 1, False, wmState, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && format == 32 && count == 1) {
    unmanaged = *reinterpret_cast<const unsigned long*>(data) == WithdrawnState;
  }
  if (data != nullptr) XFree(data);
  return unmanaged;
}

void SetOverrideRedirect(::Display* display, ::Window window, bool on) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = on ? True : False;
  XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
}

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

void SetSizeOfUnmanaged(SDL_Window* window, int width, int height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const bool x11 = window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
  const bool direct = x11 && HeldByNoManager(info.info.x11.display, info.info.x11.window);
  if (direct) SetOverrideRedirect(info.info.x11.display, info.info.x11.window, true);
  SDL_SetWindowSize(window, width, height);
  if (!direct) return;
  // Back before anything can map the window, so that a manager takes it as it would have.
  SetOverrideRedirect(info.info.x11.display, info.info.x11.window, false);
  XFlush(info.info.x11.display);
}

}  // namespace d3d9
