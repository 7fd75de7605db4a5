// --stats: the display's frame accounting on standard error, once a second while the viewer runs,
// and the run's totals at its end whenever a refresh was missed.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>

#include "platform/d3d9/display/display.h"
#include "platform/win/windows.h"

class FrameStats {
 public:
  explicit FrameStats(std::ostream& out);

  // A factory for SetDisplayFactory whose displays are inner's, each present's counts gathered
  // here. The gathering outlives the displays, so the totals stay after the device is gone.
  d3d9::DisplayFactory Counting(d3d9::DisplayFactory inner);

  // Once more than a second has passed on the frame loop's clock since the last line (or the
  // first tick): one line with the presents per second since then, the refreshes missed and the
  // presents doubled since then, and the longest present-to-present interval since then, naming
  // what they were counted by (the display's counter, the timer).
  void Tick(DWORD now);

  // At the end of the run: the totals, when any refresh was missed; nothing otherwise.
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
