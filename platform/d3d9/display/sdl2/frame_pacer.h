// Keeps presented frames one refresh apart.
//
// Two ways to get there: the driver's vsync, trusted only while the measured
// present-to-present intervals match the refresh period, or a timer on
// absolute deadlines that never drifts and re-anchors instead of bursting
// after a stall. The timer sleeps until a margin before the deadline, the
// margin learnt from how late the sleeps wake, and yields only for that
// margin. Free of SDL so the decisions can be checked against a made-up clock.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace d3d9 {

class PacingClock {
 public:
  using Time = std::chrono::steady_clock::time_point;
  virtual ~PacingClock() = default;
  virtual Time Now() = 0;
  virtual void SleepUntil(Time wake) = 0;  // may wake late; never early
  virtual void Yield() = 0;
};

// std::chrono::steady_clock and the thread's own sleep.
PacingClock& SteadyPacingClock();

class FramePacer {
 public:
  using Duration = std::chrono::nanoseconds;

  // Frames the driver's vsync is not judged on: a driver that queues frames returns at once
  // until its queue is full. They are paced by the timer meanwhile.
  static constexpr int kWarmupFrames = 8;
  // Frames needed to judge the driver's vsync before trusting it.
  static constexpr int kProbeFrames = 30;
  // How long before a deadline the sleep ends and yielding takes over: the lateness of recent
  // wake-ups, kept within these bounds so that the yielding stays a fraction of a millisecond.
  // A system that wakes later than the longest margin shows each frame that much later, on the
  // same grid, rather than spinning for it.
  static constexpr Duration kShortestMargin = std::chrono::microseconds(50);
  static constexpr Duration kLongestMargin = std::chrono::microseconds(250);

  // driverWaits: the driver accepted a swap interval of one, so its present may wait for the
  // refresh; that is only believed once measured.
  FramePacer(PacingClock& clock, Duration period, bool driverWaits);

  // Call right before the frame is handed to the display: under the timer, waits for its deadline.
  void BeforeShow();
  // Call right after the display took the frame. False the moment the driver's vsync is given up:
  // the caller should then stop the driver from waiting (swap interval 0).
  bool AfterShow();

  bool PacingByTimer() const { return state_ == State::kTimer; }
  bool DriverTrusted() const { return state_ == State::kTrusted; }
  Duration Period() const { return period_; }
  Duration Margin() const { return margin_; }
  std::uint64_t Reanchors() const { return reanchors_; }

 private:
  enum class State { kProbing, kTrusted, kTimer };

  void WaitForDeadline();
  void LearnLateness(Duration late);
  bool WindowMatchesPeriod();
  void SwitchToTimer(PacingClock::Time lastShown);

  PacingClock& clock_;
  Duration period_;
  State state_;
  bool shownOnce_ = false;     // by the driver's measure
  bool timerStarted_ = false;  // deadline_ holds the next frame's time
  PacingClock::Time lastShown_{};
  PacingClock::Time deadline_{};
  std::array<Duration, kProbeFrames> intervals_{};
  int measured_ = 0;
  int warmup_ = kWarmupFrames;
  std::uint64_t reanchors_ = 0;
  Duration margin_ = kLongestMargin;
};

}  // namespace d3d9
