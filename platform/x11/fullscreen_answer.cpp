#include "platform/x11/fullscreen_answer.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

#include "platform/x11/window_manager.h"

namespace x11 {
namespace {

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

std::unique_ptr<FullscreenAnswer> FullscreenAnswer::OnBareServer(void* display, unsigned long window, int width,
                                                                 int height) {
  auto* connection = static_cast<::Display*>(display);
  if (connection == nullptr || window == 0 || width <= 0 || height <= 0 || WindowManagerRuns(connection)) return nullptr;
  ::Display* own = XOpenDisplay(DisplayString(connection));
  if (own == nullptr) return nullptr;
  int stop[2];
  if (pipe(stop) != 0) {
    XCloseDisplay(own);
    return nullptr;
  }
  return std::make_unique<BareServerAnswer>(own, window, width, height, stop[0], stop[1]);
}

}  // namespace x11
