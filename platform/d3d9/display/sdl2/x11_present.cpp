#include "platform/d3d9/display/sdl2/x11_present.h"

#include <X11/Xlib-xcb.h>
#include <poll.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace d3d9 {

struct X11PresentQueue::Connection {
  xcb_connection_t* xcb = nullptr;
  xcb_present_event_t context = 0;
  xcb_special_event_t* reports = nullptr;
};

bool X11PresentQueue::ServerHasPresent(_XDisplay* display) {
  xcb_connection_t* xcb = XGetXCBConnection(display);
  if (xcb == nullptr) return false;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xcb_present_id);
  if (extension == nullptr || !extension->present) return false;
  xcb_present_query_version_reply_t* version =
      xcb_present_query_version_reply(xcb, xcb_present_query_version(xcb, 1, 0), nullptr);
  const bool usable = version != nullptr && version->major_version >= 1;
  std::free(version);
  return usable;
}

std::unique_ptr<X11PresentQueue> X11PresentQueue::Create(_XDisplay* display, std::uint32_t window) {
  if (!ServerHasPresent(display)) return nullptr;
  auto connection = std::make_unique<Connection>();
  connection->xcb = XGetXCBConnection(display);
  connection->context = xcb_generate_id(connection->xcb);
  connection->reports = xcb_register_for_special_xge(connection->xcb, &xcb_present_id, connection->context, nullptr);
  if (connection->reports == nullptr) return nullptr;
  xcb_generic_error_t* error = xcb_request_check(
      connection->xcb, xcb_present_select_input_checked(connection->xcb, connection->context, window,
                                                        XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY));
  if (error != nullptr) {
    std::free(error);
    xcb_unregister_for_special_event(connection->xcb, connection->reports);
    return nullptr;
  }
  return std::unique_ptr<X11PresentQueue>(new X11PresentQueue(std::move(connection), window));
}

X11PresentQueue::X11PresentQueue(std::unique_ptr<Connection> connection, std::uint32_t window)
    : connection_(std::move(connection)), window_(window) {}

X11PresentQueue::~X11PresentQueue() {
  xcb_connection_t* xcb = connection_->xcb;
  if (window_ != 0) {
    xcb_generic_error_t* error =
        xcb_request_check(xcb, xcb_present_select_input_checked(xcb, connection_->context, window_, 0));
    std::free(error);
  }
  xcb_unregister_for_special_event(xcb, connection_->reports);
}

std::optional<CounterSample> X11PresentQueue::ReadReports(std::uint32_t serial) {
  std::optional<CounterSample> shown;
  while (xcb_generic_event_t* event = xcb_poll_for_special_event(connection_->xcb, connection_->reports)) {
    const auto* report = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
    if (report->event_type == XCB_PRESENT_COMPLETE_NOTIFY) {
      if (report->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC) {
        refreshes_.push_back({report->msc, report->ust});
        if (awaited_ > 0) --awaited_;
      } else if (serial != 0 && report->serial == serial) {
        shown = CounterSample{report->msc, report->ust};
      }
      if (!latestRefresh_ || report->msc > *latestRefresh_) latestRefresh_ = report->msc;
    }
    std::free(event);
    if (shown) return shown;
  }
  return std::nullopt;
}

template <typename Done>
bool X11PresentQueue::WaitFor(std::chrono::milliseconds patience, Done done) {
  xcb_connection_t* xcb = connection_->xcb;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (done()) return true;
    if (xcb_connection_has_error(xcb) != 0) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Sleeps only while nothing is waiting: done() has read what the connection had.
    pollfd wait{xcb_get_file_descriptor(xcb), POLLIN, 0};
    poll(&wait, 1, static_cast<int>(left.count()));
  }
}

std::optional<CounterSample> X11PresentQueue::ShowAndWait(std::uint32_t pixmap,
                                                          std::chrono::milliseconds patience) {
  if (window_ == 0) return std::nullopt;
  xcb_connection_t* xcb = connection_->xcb;
  const std::uint32_t serial = ++serial_;
  const std::uint64_t target = lastMsc_ ? *lastMsc_ + 1 : 0;
  // Checked, so that a refused request is an answer rather than a report that never comes; the
  // check costs one round trip, and the server has queued the frame by then.
  xcb_generic_error_t* error = xcb_request_check(
      xcb, xcb_present_pixmap_checked(xcb, window_, pixmap, serial, XCB_NONE, XCB_NONE, 0, 0, XCB_NONE, XCB_NONE,
                                      XCB_NONE, XCB_PRESENT_OPTION_NONE, target, 0, 0, 0, nullptr));
  if (error != nullptr) {
    std::free(error);
    return std::nullopt;
  }
  std::optional<CounterSample> shown;
  if (!WaitFor(patience, [&] { return (shown = ReadReports(serial)).has_value(); })) return std::nullopt;
  lastMsc_ = shown->msc;
  return shown;
}

bool X11PresentQueue::AskRefreshes(std::size_t count, std::chrono::milliseconds patience) {
  if (window_ == 0 || count == 0) return false;
  xcb_connection_t* xcb = connection_->xcb;
  // A target already passed, without a divisor: reported at once, with the refresh the counter is at.
  xcb_generic_error_t* error =
      xcb_request_check(xcb, xcb_present_notify_msc_checked(xcb, window_, ++serial_, 0, 0, 0));
  if (error != nullptr) {
    std::free(error);
    return false;
  }
  ++awaited_;
  const std::size_t before = refreshes_.size();
  if (!WaitFor(patience, [&] {
        ReadReports(0);
        return refreshes_.size() > before;
      })) {
    return false;
  }
  return count == 1 || AskMoreRefreshes(count - 1);
}

bool X11PresentQueue::AskMoreRefreshes(std::size_t count) {
  if (window_ == 0 || !latestRefresh_) return false;
  xcb_connection_t* xcb = connection_->xcb;
  for (std::size_t i = 1; i <= count; ++i) xcb_present_notify_msc(xcb, window_, ++serial_, *latestRefresh_ + i, 0, 0);
  awaited_ += count;
  xcb_flush(xcb);
  return true;
}

std::vector<CounterSample> X11PresentQueue::TakeRefreshes() {
  if (window_ != 0) ReadReports(0);
  return std::exchange(refreshes_, {});
}

}  // namespace d3d9
