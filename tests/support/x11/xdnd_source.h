// A drag source as a file manager is one, on a connection of its own: it offers text/uri-list
// to a window through the XDND protocol (version 5: XdndEnter, XdndPosition, XdndDrop), answers
// the target's request for the data, and waits for XdndFinished.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>

namespace qmtest {

class XdndSource {
 public:
  XdndSource() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    source_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    for (auto [atom, name] : {std::pair{&aware_, "XdndAware"}, {&enter_, "XdndEnter"}, {&position_, "XdndPosition"},
                              {&status_, "XdndStatus"}, {&drop_, "XdndDrop"}, {&finished_, "XdndFinished"},
                              {&selection_, "XdndSelection"}, {&copy_, "XdndActionCopy"},
                              {&uriList_, "text/uri-list"}})
      *atom = XInternAtom(display_, name, False);
  }
  ~XdndSource() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, source_);
    XCloseDisplay(display_);
  }
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  bool Open() const { return display_ != nullptr; }

  // The XDND version the window announces, 0 where it takes no drops.
  long AwareVersion(Window target) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty(display_, target, aware_, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && count == 1 && format == 32)
      version = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    return version;
  }

  // Drags uriList (lines ending in CR LF) over target's point (x, y) of the root and drops it.
  // False with the step that did not happen in *error.
  bool Drop(Window target, int x, int y, const std::string& uriList, std::string* error) {
    using namespace std::chrono_literals;
    XSetSelectionOwner(display_, selection_, source_, CurrentTime);
    if (XGetSelectionOwner(display_, selection_) != source_) return Fail("the source cannot own XdndSelection", error);
    const long version = std::min(AwareVersion(target), 5L);
    if (version < 3) return Fail("the window announces no XDND version of 3 or more", error);
    Send(target, enter_, {static_cast<long>(source_), version << 24, static_cast<long>(uriList_), 0, 0});
    Send(target, position_, {static_cast<long>(source_), 0, (long{x} << 16) | y, CurrentTime, static_cast<long>(copy_)});
    XEvent event;
    if (!Await(ClientMessage, status_, &event, 10s)) return Fail("no XdndStatus answered the position", error);
    if ((event.xclient.data.l[1] & 1) == 0) return Fail("the window refused the drop in its XdndStatus", error);
    Send(target, drop_, {static_cast<long>(source_), 0, CurrentTime, 0, 0});
    if (!Await(SelectionRequest, None, &event, 10s)) return Fail("the window never asked for the dropped data", error);
    const XSelectionRequestEvent request = event.xselectionrequest;
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.display = display_;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.time = request.time;
    answer.property = None;
    if (request.selection == selection_ && request.target == uriList_) {
      const Atom property = request.property != None ? request.property : request.target;
      XChangeProperty(display_, request.requestor, property, uriList_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uriList.data()), static_cast<int>(uriList.size()));
      answer.property = property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
    XFlush(display_);
    if (answer.property == None) return Fail("the window asked for another type than text/uri-list", error);
    if (!Await(ClientMessage, finished_, &event, 10s)) return Fail("no XdndFinished ended the drop", error);
    return true;
  }

 private:
  static bool Fail(const char* what, std::string* error) {
    *error = what;
    return false;
  }

  void Send(Window target, Atom type, std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display_;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    int i = 0;
    for (const long value : data) event.xclient.data.l[i++] = value;
    XSendEvent(display_, target, False, NoEventMask, &event);
    XFlush(display_);
  }

  // The next event of that type (for a client message, of that message type) sent to the source.
  bool Await(int type, Atom messageType, XEvent* event, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      while (XPending(display_) > 0) {
        XNextEvent(display_, event);
        if (event->type != type) continue;
        if (type == ClientMessage && event->xclient.message_type != messageType) continue;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  Display* display_ = nullptr;
  Window source_ = 0;
  Atom aware_ = None, enter_ = None, position_ = None, status_ = None, drop_ = None, finished_ = None;
  Atom selection_ = None, copy_ = None, uriList_ = None;
};

}  // namespace qmtest
