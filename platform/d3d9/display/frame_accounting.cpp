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

void FrameAccounting::ShownOnRefresh(std::uint64_t refresh, Time when) {
  counts_.clock = FrameClock::kDisplayCounter;
  const std::optional<std::uint64_t> before = refresh_;
  refresh_ = refresh;
  // Where the timer takes over, it goes on from this present's moment.
  slot_ = when;
  if (!Interval(when) || !before) return;
  if (refresh <= *before) {
    ++counts_.doubled;
  } else {
    counts_.missed += refresh - *before - 1;
  }
}

void FrameAccounting::Shown(Time when) {
  counts_.clock = FrameClock::kTimer;
  refresh_.reset();
  if (!Interval(when)) return;
  const std::chrono::nanoseconds period = counts_.period;
  if (period.count() == 0) return;
  const auto sinceSlot = std::max<std::chrono::nanoseconds>(when - slot_, {});
  const auto refreshes = static_cast<std::uint64_t>((sinceSlot + period / 2) / period);
  if (refreshes == 0) {
    ++counts_.doubled;
    return;
  }
  counts_.missed += refreshes - 1;
  slot_ += period * static_cast<std::int64_t>(refreshes);
  // Follows the presents a little each time, so a display whose refresh is a little off the
  // nominal period does not drift, refresh by refresh, into a false miss.
  slot_ += (when - slot_) / 8;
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
