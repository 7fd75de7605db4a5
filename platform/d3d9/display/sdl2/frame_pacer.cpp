#include "platform/d3d9/display/sdl2/frame_pacer.h"

#include <algorithm>
#include <thread>

namespace d3d9 {
namespace {

class SteadyClock final : public PacingClock {
 public:
  Time Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(Time wake) override { std::this_thread::sleep_until(wake); }
  void Yield() override { std::this_thread::yield(); }
};

}  // namespace

PacingClock& SteadyPacingClock() {
  static SteadyClock clock;
  return clock;
}

FramePacer::FramePacer(PacingClock& clock, Duration period, bool driverWaits)
    : clock_(clock), period_(period), state_(driverWaits ? State::kProbing : State::kTimer) {}

void FramePacer::BeforeShow() {
  if (state_ == State::kTimer || (state_ == State::kProbing && warmup_ > 0)) WaitForDeadline();
}

void FramePacer::WaitForDeadline() {
  const auto now = clock_.Now();
  if (!timerStarted_ || now > deadline_ + period_) {
    // After a stall longer than a period, catching up would show several frames in a burst.
    if (timerStarted_) ++reanchors_;
    deadline_ = now;
  } else {
    // One sleep: it never wakes early, so what is left afterwards is at most the margin.
    if (deadline_ - now > margin_) {
      const auto wake = deadline_ - margin_;
      clock_.SleepUntil(wake);
      LearnLateness(clock_.Now() - wake);
    }
    while (clock_.Now() < deadline_) clock_.Yield();
  }
  deadline_ += period_;
  timerStarted_ = true;
}

// Rises at once to a later wake-up, so the next deadline is not missed by the same amount, and
// sinks slowly back, so one quick wake-up does not undo what a slow stretch taught.
void FramePacer::LearnLateness(Duration late) {
  if (late > margin_) {
    margin_ = std::min(late, kLongestMargin);
  } else {
    margin_ = std::max(margin_ - (margin_ - late) / 16, kShortestMargin);
  }
}

bool FramePacer::AfterShow() {
  if (state_ == State::kTimer) return true;
  const auto now = clock_.Now();
  if (!shownOnce_) {
    shownOnce_ = true;
    lastShown_ = now;
    return true;
  }
  const Duration interval = now - lastShown_;
  lastShown_ = now;
  if (warmup_ > 0) {
    --warmup_;
    return true;
  }
  // A present that returns well inside a refresh did not wait for one.
  if (interval < period_ * 3 / 4) {
    SwitchToTimer(now);
    return false;
  }
  intervals_[static_cast<std::size_t>(measured_++)] = interval;
  if (measured_ < kProbeFrames) return true;
  measured_ = 0;
  if (WindowMatchesPeriod()) {
    state_ = State::kTrusted;
    return true;
  }
  SwitchToTimer(now);
  return false;
}

// The median, so one missed refresh in the window does not condemn a driver that otherwise
// keeps time, while one that runs at another rate fails.
bool FramePacer::WindowMatchesPeriod() {
  auto middle = intervals_.begin() + kProbeFrames / 2;
  std::nth_element(intervals_.begin(), middle, intervals_.end());
  const Duration off = *middle > period_ ? *middle - period_ : period_ - *middle;
  return off * 100 <= period_;
}

void FramePacer::SwitchToTimer(PacingClock::Time lastShown) {
  state_ = State::kTimer;
  deadline_ = lastShown + period_;
  timerStarted_ = true;
  measured_ = 0;
}

}  // namespace d3d9
