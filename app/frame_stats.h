// --stats: the display's frame accounting on standard error, once a second while the viewer runs,
// and the run's totals at its end whenever a refresh was missed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>

#include "platform/d3d9/display/display.h"
#include "platform/win/windows.h"

class FrameStats {
 public:
  // clock: the moment of each present, for the gaps of a mode change.
  explicit FrameStats(std::ostream& out,
                      std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now);

  // A factory for SetDisplayFactory whose displays are inner's, each present's counts gathered
  // here. The gathering outlives the displays, so the totals stay after the device is gone.
  d3d9::DisplayFactory Counting(d3d9::DisplayFactory inner);

  // Once more than a second has passed on the frame loop's clock since the last line (or the
  // first tick): one line with the presents per second since then, the refreshes missed and the
  // presents doubled since then, and the longest present-to-present interval since then, naming
  // what they were counted by (the display's counter, the timer). A change of the display's mode
  // (F11, a display taken again) leaves the screen without a new picture from the last present
  // before it to the first after it, which no refresh count sees: the next tick prints that gap
  // as a line of its own, with its length.
  void Tick(DWORD now);

  // At the end of the run: the totals, when any refresh was missed or a mode change left a gap;
  // nothing otherwise.
  void Finish();

  // What presents were counted by (d3d9::FrameClock).
  struct Clocks {
    bool counter = false;
    bool timer = false;
  };
  struct Tally {
    std::uint64_t presented = 0, missed = 0, doubled = 0;
    std::chrono::nanoseconds longest{0}, elapsed{0};
    Clocks clocks;
    std::uint64_t gaps = 0;  // mode changes, each a stretch without a new picture
    std::chrono::nanoseconds longestGap{0};
  };
  // What the counting displays hand on, shared with them.
  struct Gathered;

 private:
  std::shared_ptr<Gathered> gathered_;
  std::ostream& out_;
  bool started_ = false;
  DWORD lastLine_ = 0;
  Tally atLastLine_;
};
