// Counts missed refreshes and doubled presents from the moments frames were shown. Each present
// is placed on the refresh grid that the earlier ones mark out: a present on the slot after the
// previous one's is clean, one k slots on missed k - 1 refreshes, one on the same slot is
// doubled. A single late present followed by an early one is therefore one miss and one
// doubling, and jitter within half a period counts nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/d3d9/display/display.h"

namespace d3d9 {

class FrameAccounting {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // A period of 0 counts presents and intervals only.
  explicit FrameAccounting(std::chrono::nanoseconds period);

  // A frame shown at `when`, counted by the timer.
  void Shown(Time when);
  // A frame the display reports shown on this refresh of its counter, counted by the counter.
  void ShownOnRefresh(std::uint64_t refresh, Time when);
  // The same for a counter not yet found to keep the mode's rate, counted by the timer as well:
  // should the timer take over (Shown) before the counter is found good (ShownOnRefresh), the
  // counter may have run at another rate than the display's refresh, and whichever of the two
  // counted more missed refreshes and more doubled presents over these frames stands.
  void ShownOnUnjudgedRefresh(std::uint64_t refresh, Time when);
  const FrameCounts& Counts() const { return counts_; }

 private:
  FrameCounts counts_;
  std::optional<Time> first_;
  Time last_{};
  Time slot_{};  // the moment of the refresh the latest clean present fell on
  std::optional<std::uint64_t> refresh_;  // the counter's refresh of the latest present by it

  // The presents counted by a counter not yet judged, by the counter and by the timer.
  struct Unjudged {
    std::uint64_t counterMissed = 0, counterDoubled = 0;
    std::uint64_t timerMissed = 0, timerDoubled = 0;
    Time slot{};
  };
  std::optional<Unjudged> unjudged_;

  // Counts the present and its interval; false for the first.
  bool Interval(Time when);
  // Counts the present against the counter's refresh before it.
  void OnRefresh(std::uint64_t refresh, Time when, std::uint64_t& missed, std::uint64_t& doubled);
  // Places the present on the timer's refresh grid that slot marks out.
  void OnGrid(Time when, Time& slot, std::uint64_t& missed, std::uint64_t& doubled) const;
};

// One refresh at this rate in Hz; 0 for a rate of 0 (none known).
std::chrono::nanoseconds RefreshPeriod(UINT rate);

// Presents per second over the whole session; 0 before the second present.
double FramesPerSecond(const FrameCounts& counts);

}  // namespace d3d9
