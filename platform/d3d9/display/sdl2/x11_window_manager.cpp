#include "platform/d3d9/display/sdl2/x11_window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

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

// A connection of its own, read on a thread of its own: the main thread is inside SDL's wait.
class BareServerAnswer final : public FullscreenAnswer {
 public:
  BareServerAnswer(::Display* own, ::Window window, int width, int height, int stopRead, int stopWrite)
      : own_(own), window_(window), width_(width), height_(height), stopRead_(stopRead), stopWrite_(stopWrite) {
    std::promise<void> listening;
    std::future<void> ready = listening.get_future();
    thread_ = std::thread([this, &listening] { Run(&listening); });
    ready.wait();
  }

  ~BareServerAnswer() override {
    const char stop = 1;
    while (write(stopWrite_, &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(stopRead_);
    close(stopWrite_);
    XCloseDisplay(own_);
  }

 private:
  void Run(std::promise<void>* listening) {
    const ::Window root = DefaultRootWindow(own_);
    const Atom state = XInternAtom(own_, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(own_, "_NET_WM_STATE_FULLSCREEN", False);
    // Requests sent to the root window for managers reach every client that listens there.
    XSelectInput(own_, root, SubstructureNotifyMask);
    XSync(own_, False);
    listening->set_value();
    pollfd watched[2] = {{ConnectionNumber(own_), POLLIN, 0}, {stopRead_, POLLIN, 0}};
    for (;;) {
      while (XPending(own_) > 0) {
        XEvent event;
        XNextEvent(own_, &event);
        const XClientMessageEvent& message = event.xclient;
        constexpr long kAdd = 1;
        if (event.type == ClientMessage && message.window == window_ && message.message_type == state &&
            message.data.l[0] == kAdd &&
            (static_cast<Atom>(message.data.l[1]) == fullscreen || static_cast<Atom>(message.data.l[2]) == fullscreen)) {
          Answer();
        }
      }
      if (poll(watched, 2, -1) < 0 && errno != EINTR) return;
      if ((watched[1].revents & POLLIN) != 0) return;
    }
  }

  void Answer() {
    XMoveResizeWindow(own_, window_, 1, 1, static_cast<unsigned>(width_),
                      static_cast<unsigned>(height_ > 1 ? height_ - 1 : 2));
    XFlush(own_);
    // SDL looks every 10 ms or a little more, and some versions want a second move; the last
    // step waits for one more look, or for SDL to have stopped waiting.
    pollfd stop{stopRead_, POLLIN, 0};
    while (poll(&stop, 1, 15) < 0 && errno == EINTR) {
    }
    XMoveResizeWindow(own_, window_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    XFlush(own_);
  }

  ::Display* own_;
  ::Window window_;
  int width_, height_;
  int stopRead_, stopWrite_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<FullscreenAnswer> FullscreenAnswer::OnBareServer(SDL_Window* window, int width, int height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || width <= 0 || height <= 0 || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11 || X11WindowManagerRuns(window)) {
    return nullptr;
  }
  ::Display* own = XOpenDisplay(DisplayString(info.info.x11.display));
  if (own == nullptr) return nullptr;
  int stop[2];
  if (pipe(stop) != 0) {
    XCloseDisplay(own);
    return nullptr;
  }
  return std::make_unique<BareServerAnswer>(own, info.info.x11.window, width, height, stop[0], stop[1]);
}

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
