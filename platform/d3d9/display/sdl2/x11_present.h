// The X server's Present extension on the connection Xlib (and SDL) already has: a pixmap shown
// in a window at a refresh of the display's counter (MSC), and the refresh it was shown on, as
// the server reports it. The reports come on a queue of their own, so SDL's events are left as
// they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/d3d9/display/sdl2/presenter_choice.h"

struct _XDisplay;

namespace d3d9 {

class X11PresentQueue {
 public:
  // Whether the server has Present, asked without selecting anything.
  static bool ServerHasPresent(_XDisplay* display);
  // Null where the server has no Present or the window's reports cannot be selected.
  static std::unique_ptr<X11PresentQueue> Create(_XDisplay* display, std::uint32_t window);
  ~X11PresentQueue();
  X11PresentQueue(const X11PresentQueue&) = delete;
  X11PresentQueue& operator=(const X11PresentQueue&) = delete;

  // Shows the pixmap at the refresh after the one the previous frame was shown on (the next
  // refresh, for the first frame), and waits for the server's report. None where the request
  // failed or no report came within `patience`.
  std::optional<CounterSample> ShowAndWait(std::uint32_t pixmap, std::chrono::milliseconds patience);

  // Asks the server to report each of the next `count` refreshes, the current one first, without
  // showing anything: the counter can then be measured while nothing is shown yet. Waits only for
  // the current refresh's report; false where it did not come within `patience`.
  bool AskRefreshes(std::size_t count, std::chrono::milliseconds patience);
  // Asks for `count` more, the refreshes after the latest one reported, without waiting. A report
  // the server comes to late names the refresh it came on, so two may name one refresh: more are
  // asked for until the judge has what it needs.
  bool AskMoreRefreshes(std::size_t count);
  // How many of the refreshes asked for have not been reported yet.
  std::size_t RefreshesAwaited() const { return awaited_; }
  // The refreshes reported since the last call (ShowAndWait keeps the ones it reads meanwhile),
  // in the order they came.
  std::vector<CounterSample> TakeRefreshes();

  // The window was destroyed behind the queue's back: nothing is asked of it any more.
  void Abandon() { window_ = 0; }

 private:
  struct Connection;
  X11PresentQueue(std::unique_ptr<Connection> connection, std::uint32_t window);
  // Reads what the connection holds: refreshes asked by AskRefreshes are kept, and the report of
  // the frame with `serial` (0: none awaited) is returned.
  std::optional<CounterSample> ReadReports(std::uint32_t serial);
  // Waits until `done` or until `patience` is over, reading reports as they come.
  template <typename Done>
  bool WaitFor(std::chrono::milliseconds patience, Done done);

  std::unique_ptr<Connection> connection_;
  std::uint32_t window_;
  std::uint32_t serial_ = 0;
  std::optional<std::uint64_t> lastMsc_;
  std::vector<CounterSample> refreshes_;
  std::size_t awaited_ = 0;
  std::optional<std::uint64_t> latestRefresh_;  // the latest refresh any report named
};

}  // namespace d3d9
