#include "platform/d3d9/display/frame_accounting.h"

#include <algorithm>

namespace d3d9 {

FrameAccounting::FrameAccounting(std::chrono::nanoseconds period) {
  counts_.period = std::max(period, std::chrono::nanoseconds(0));
}

bool FrameAccounting::Interval(Time when) {
  ++counts_.presented;
  if (!first_) {
    first_ = when;
    last_ = when;
    slot_ = when;
    return false;
  }
  const auto interval = std::max(when - last_, Time::duration(0));
  last_ = when;
  counts_.elapsed = when - *first_;
  counts_.longest = std::max<std::chrono::nanoseconds>(counts_.longest, interval);
  return true;
}

void FrameAccounting::OnRefresh(std::uint64_t refresh, Time when, std::uint64_t& missed, std::uint64_t& doubled) {
  counts_.clock = FrameClock::kDisplayCounter;
  const std::optional<std::uint64_t> before = refresh_;
  refresh_ = refresh;
  const bool counted = Interval(when);
  // The first frame on the counter after frames of the timer: the counter knows no refresh before
  // it, so its interval is the timer's to count, from the grid the timer kept.
  if (counted && !before) OnGrid(when, slot_, missed, doubled);
  // Where the timer takes over, it goes on from this present's moment.
  slot_ = when;
  if (!counted || !before) return;
  if (refresh <= *before) {
    ++doubled;
  } else {
    missed += refresh - *before - 1;
  }
}

void FrameAccounting::OnGrid(Time when, Time& slot, std::uint64_t& missed, std::uint64_t& doubled) const {
  const std::chrono::nanoseconds period = counts_.period;
  if (period.count() == 0) return;
  const auto sinceSlot = std::max<std::chrono::nanoseconds>(when - slot, {});
  const auto refreshes = static_cast<std::uint64_t>((sinceSlot + period / 2) / period);
  if (refreshes == 0) {
    ++doubled;
    return;
  }
  missed += refreshes - 1;
  slot += period * static_cast<std::int64_t>(refreshes);
  // Follows the presents a little each time, so a display whose refresh is a little off the
  // nominal period does not drift, refresh by refresh, into a false miss.
  slot += (when - slot) / 8;
}

void FrameAccounting::ShownOnRefresh(std::uint64_t refresh, Time when) {
  unjudged_.reset();
  OnRefresh(refresh, when, counts_.missed, counts_.doubled);
}

void FrameAccounting::ShownOnUnjudgedRefresh(std::uint64_t refresh, Time when) {
  const bool first = !first_;
  if (!unjudged_) unjudged_ = Unjudged{0, 0, 0, 0, first ? when : slot_};
  Unjudged& u = *unjudged_;
  std::uint64_t missed = 0;
  std::uint64_t doubled = 0;
  OnRefresh(refresh, when, missed, doubled);
  counts_.missed += missed;
  counts_.doubled += doubled;
  u.counterMissed += missed;
  u.counterDoubled += doubled;
  if (!first) OnGrid(when, u.slot, u.timerMissed, u.timerDoubled);
}

void FrameAccounting::Shown(Time when) {
  counts_.clock = FrameClock::kTimer;
  refresh_.reset();
  if (unjudged_) {
    // Counts only ever grow, so that what was reported stays true: the timer's excess is added.
    const Unjudged& u = *unjudged_;
    if (u.timerMissed > u.counterMissed) counts_.missed += u.timerMissed - u.counterMissed;
    if (u.timerDoubled > u.counterDoubled) counts_.doubled += u.timerDoubled - u.counterDoubled;
    slot_ = u.slot;
    unjudged_.reset();
  }
  if (!Interval(when)) return;
  OnGrid(when, slot_, counts_.missed, counts_.doubled);
}

std::chrono::nanoseconds RefreshPeriod(UINT rate) {
  return rate != 0 ? std::chrono::nanoseconds(std::chrono::seconds(1)) / rate
                   : std::chrono::nanoseconds(0);
}

double FramesPerSecond(const FrameCounts& counts) {
  if (counts.presented < 2 || counts.elapsed.count() <= 0) return 0;
  return static_cast<double>(counts.presented - 1) /
         std::chrono::duration<double>(counts.elapsed).count();
}

}  // namespace d3d9
