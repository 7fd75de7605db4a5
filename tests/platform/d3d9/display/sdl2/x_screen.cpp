#include "tests/platform/d3d9/display/sdl2/x_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/Xrandr.h>
#include <sys/socket.h>
#include <xcb/present.h>

#include <cstdlib>
#include <string>

#include "tests/support/x11/x_client.h"
#include "tests/support/x11/x_randr.h"

namespace d3d9::testing_x {
namespace {

::Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

class XlibScreen final : public XScreen {
 public:
  // SDL asks after the window manager's frame of a window being unmapped, and the frame may be
  // gone by then; Xlib's default handler would end the whole test program for that BadWindow.
  // Every other error still ends it.
  XlibScreen() : x_(qmtest::XErrors::TolerateVanishedWindows) {}
  ~XlibScreen() override {
    if (other_ != 0) XDestroyWindow(x_.Dpy(), other_);
    if (reports_ != nullptr) xcb_unregister_for_special_event(XGetXCBConnection(x_.Dpy()), reports_);
  }

  bool Open() const { return x_.Open(); }
  int Width() const override { return x_.Width(); }
  int Height() const override { return x_.Height(); }

  std::vector<std::uint32_t> Capture() override {
    std::vector<std::uint32_t> pixels;
    if (!x_.Grab(pixels)) pixels.clear();
    return pixels;
  }

  void Iconify(SDL_Window* window) override { x_.Iconify(XWindowOf(window)); }

  bool FocusAnotherWindow() override {
    ::Display* display = x_.Dpy();
    const int screen = DefaultScreen(display);
    other_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 200, 0,
                                 BlackPixel(display, screen), WhitePixel(display, screen));
    XMapRaised(display, other_);
    XFlush(display);
    if (!qmtest::WaitFor([&] { return x_.Viewable(other_); }, std::chrono::seconds(10))) return false;
    XSetInputFocus(display, other_, RevertToParent, CurrentTime);
    XFlush(display);
    return true;
  }

  bool CoverAndUncover(int x, int y, int width, int height, std::uint32_t rgb) override {
    ::Display* display = x_.Dpy();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = rgb;
    const ::Window cover = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    std::vector<std::uint32_t> pixels;
    const bool shown = qmtest::WaitFor([&] {
      if (!x_.GrabArea(x, y, width, height, pixels)) return false;
      for (std::uint32_t pixel : pixels) {
        if ((pixel & 0xFFFFFFu) != rgb) return false;
      }
      return true;
    }, std::chrono::seconds(10));
    XDestroyWindow(display, cover);
    XSync(display, False);
    return shown;
  }

  Size OutputMode() override {
    const qmtest::OutputSize size = qmtest::FirstOutputMode(x_.Dpy());
    return {size.width, size.height};
  }

  unsigned long OutputModeSetAt() override {
    ::Display* display = x_.Dpy();
    unsigned long at = 0;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return at;
    if (resources->ncrtc > 0) {
      if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0])) {
        at = crtc->timestamp;
        XRRFreeCrtcInfo(crtc);
      }
    }
    XRRFreeScreenResources(resources);
    return at;
  }

  bool AddOutputMode(int width, int height, int rate) override {
    return qmtest::AddFirstOutputMode(x_.Dpy(), width, height, rate);
  }

  bool WatchPresents(SDL_Window* window) override {
    xcb_connection_t* xcb = XGetXCBConnection(x_.Dpy());
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xcb_present_id);
    if (extension == nullptr || !extension->present || reports_ != nullptr) return false;
    const xcb_present_event_t context = xcb_generate_id(xcb);
    reports_ = xcb_register_for_special_xge(xcb, &xcb_present_id, context, nullptr);
    xcb_generic_error_t* error = xcb_request_check(
        xcb, xcb_present_select_input_checked(xcb, context, static_cast<xcb_window_t>(XWindowOf(window)),
                                              XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY));
    std::free(error);
    return error == nullptr;
  }

  std::vector<Shown> ShownRefreshes() override {
    std::vector<Shown> refreshes;
    if (reports_ == nullptr) return refreshes;
    xcb_connection_t* xcb = XGetXCBConnection(x_.Dpy());
    // A round trip first, so that every report sent before it has arrived.
    std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_special_event(xcb, reports_)) {
      const auto* report = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
      if (report->event_type == XCB_PRESENT_COMPLETE_NOTIFY && report->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP) {
        refreshes.push_back({report->msc, report->ust});
      }
      std::free(event);
    }
    return refreshes;
  }

  int ServerProcess() override {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(ConnectionNumber(x_.Dpy()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return 0;
    return peer.pid;
  }

 private:
  qmtest::XClient x_;
  ::Window other_ = 0;
  xcb_special_event_t* reports_ = nullptr;
};

}  // namespace

std::unique_ptr<XScreen> XScreen::Open() {
  auto screen = std::make_unique<XlibScreen>();
  if (!screen->Open()) return nullptr;
  return screen;
}

}  // namespace d3d9::testing_x
