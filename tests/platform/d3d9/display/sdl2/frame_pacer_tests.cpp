#include "platform/d3d9/display/sdl2/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace d3d9 {
namespace {

using namespace std::chrono_literals;
using Duration = std::chrono::nanoseconds;
using Time = PacingClock::Time;

constexpr Duration k60Hz = Duration(1'000'000'000 / 60);

// A clock that moves only when asked: sleeping wakes a set time late, yielding costs a little.
class ManualClock final : public PacingClock {
 public:
  Time Now() override { return now_; }
  void SleepUntil(Time wake) override {
    ++sleeps;
    if (wake > now_) now_ = wake + oversleep;
  }
  static constexpr Duration kYieldStep = 20us;
  void Yield() override { now_ += kYieldStep; }
  void Advance(Duration d) { now_ += d; }

  Duration oversleep{0};
  int sleeps = 0;

 private:
  Time now_{std::chrono::hours(1)};
};

// What a driver does at its buffer swap: wait for its next vertical blank (on its own grid) or
// return after copying.
struct Driver {
  bool waits = false;
  Duration refresh{0};
  Duration swapCost = 1ms;
  int queued = 0;  // swaps that return at once while the driver's queue fills
};

void Swap(ManualClock& clock, Driver& driver) {
  if (driver.queued > 0) {
    --driver.queued;
  } else if (driver.waits) {
    const Duration since = clock.Now().time_since_epoch();
    const auto blanks = since / driver.refresh + 1;
    clock.Advance(blanks * driver.refresh - since);
  }
  clock.Advance(driver.swapCost);
}

struct Record {
  std::vector<Time> shown;  // the moment each frame was handed to the display
  int givenUp = 0;          // AfterShow answers of false
  int givenUpAt = -1;
};

// Presents frames with the given work before each; work[i] is the time spent drawing frame i.
Record Present(FramePacer& pacer, ManualClock& clock, const Driver& driver,
            const std::vector<Duration>& work) {
  Record run;
  Driver current = driver;
  for (std::size_t i = 0; i < work.size(); ++i) {
    clock.Advance(work[i]);
    pacer.BeforeShow();
    run.shown.push_back(clock.Now());
    Swap(clock, current);
    if (!pacer.AfterShow()) {
      ++run.givenUp;
      run.givenUpAt = static_cast<int>(i);
      current.waits = false;  // what StopDriverWait does
    }
  }
  return run;
}

std::vector<Duration> Work(int frames, Duration each) {
  return std::vector<Duration>(static_cast<std::size_t>(frames), each);
}

Duration Interval(const Record& run, std::size_t i) { return run.shown[i] - run.shown[i - 1]; }

// --- the timer ---

struct TimerCase {
  std::string name;
  Duration oversleep;
  Duration work;
};
void PrintTo(const TimerCase& c, std::ostream* out) { *out << c.name; }

class TimerPacing : public testing::TestWithParam<TimerCase> {};

TEST_P(TimerPacing, EveryFrameLastsOnePeriodWithoutDrift) {
  ManualClock clock;
  clock.oversleep = GetParam().oversleep;
  FramePacer pacer(clock, k60Hz, false);
  const Record run = Present(pacer, clock, Driver{}, Work(240, GetParam().work));

  // A sleep that wakes late is made good by the next deadline, not carried forward.
  const Duration lateness = std::max(Duration(0), clock.oversleep - FramePacer::kSpinMargin);
  for (std::size_t i = 2; i < run.shown.size(); ++i) {
    const Duration interval = Interval(run, i);
    // Spinning ends within one yield of the deadline.
    EXPECT_GE(interval, k60Hz - ManualClock::kYieldStep) << "frame " << i;
    EXPECT_LE(interval, k60Hz + ManualClock::kYieldStep) << "frame " << i;
  }
  const Duration total = run.shown.back() - run.shown[1];
  EXPECT_LE(total - 238 * k60Hz, lateness + ManualClock::kYieldStep);
  EXPECT_GE(total - 238 * k60Hz, -ManualClock::kYieldStep);
  EXPECT_EQ(pacer.Reanchors(), 0u);
  EXPECT_TRUE(pacer.PacingByTimer());
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, TimerPacing,
    testing::Values(TimerCase{"PreciseSleep", 0us, 4ms}, TimerCase{"SleepWithinMargin", 1200us, 4ms},
                    TimerCase{"SleepBeyondMargin", 4ms, 4ms},
                    TimerCase{"WorkNearlyAPeriod", 1200us, 15ms}),
    [](const auto& c) { return c.param.name; });

TEST(TimerPacing, SleepsCoarselyAndSpinsOnlyTheLastStretch) {
  ManualClock clock;
  FramePacer pacer(clock, k60Hz, false);
  Present(pacer, clock, Driver{}, Work(11, 2ms));
  EXPECT_EQ(clock.sleeps, 10);
}

struct StallCase {
  std::string name;
  Duration late;  // how far past its deadline frame 10 arrives
  bool reanchors;
};
void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class TimerStall : public testing::TestWithParam<StallCase> {};

TEST_P(TimerStall, LateFrameShowsAtOnceAndNeverBursts) {
  ManualClock clock;
  FramePacer pacer(clock, k60Hz, false);
  std::vector<Duration> work = Work(40, 3ms);
  work[10] = k60Hz - 1ms + GetParam().late;  // the swap of frame 9 took 1 ms
  const Record run = Present(pacer, clock, Driver{}, work);

  const Time grid = run.shown[0];
  EXPECT_EQ(run.shown[10], grid + 10 * k60Hz + GetParam().late) << "waited although late";
  EXPECT_EQ(pacer.Reanchors(), GetParam().reanchors ? 1u : 0u);
  if (GetParam().reanchors) {
    // From the late frame on, a new grid: no frame is hurried to make up for lost time.
    for (std::size_t i = 11; i < run.shown.size(); ++i) EXPECT_EQ(Interval(run, i), k60Hz) << i;
  } else {
    // Back on the first grid once the delay is worked off.
    for (std::size_t i = 12; i < run.shown.size(); ++i) {
      EXPECT_EQ(run.shown[i] - grid, static_cast<long>(i) * k60Hz) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stalls, TimerStall,
                         testing::Values(StallCase{"HalfAPeriod", k60Hz / 2, false},
                                         StallCase{"NearlyAPeriod", k60Hz - 1ms, false},
                                         StallCase{"OneAndAHalfPeriods", 3 * k60Hz / 2, true},
                                         StallCase{"TenPeriods", 10 * k60Hz, true}),
                         [](const auto& c) { return c.param.name; });

// --- the driver's vsync ---

struct DriverCase {
  std::string name;
  Driver driver;
  bool trusted;     // still believed at the end
  int givenUpBy;    // frame by which it must have been given up, when not trusted
};
void PrintTo(const DriverCase& c, std::ostream* out) { *out << c.name; }

constexpr int kJudged = FramePacer::kWarmupFrames + FramePacer::kProbeFrames + 1;

class DriverVsync : public testing::TestWithParam<DriverCase> {};

TEST_P(DriverVsync, TrustedOnlyWhenItKeepsTheModesPeriod) {
  const DriverCase& c = GetParam();
  ManualClock clock;
  FramePacer pacer(clock, k60Hz, true);
  const Record run = Present(pacer, clock, c.driver, Work(200, 3ms));

  EXPECT_EQ(pacer.DriverTrusted(), c.trusted);
  // Whatever the driver does, at most the one frame that shows it up comes early.
  int early = 0;
  for (std::size_t i = 1; i < run.shown.size(); ++i) early += Interval(run, i) < k60Hz * 3 / 4;
  EXPECT_LE(early, 1);
  if (c.trusted) {
    EXPECT_EQ(run.givenUp, 0);
    EXPECT_LE(clock.sleeps, FramePacer::kWarmupFrames) << "pacing on top of a driver that waits";
  } else {
    EXPECT_EQ(run.givenUp, 1);
    EXPECT_LE(run.givenUpAt, c.givenUpBy);
    // Once on the timer the mode's period holds, whatever the driver did before.
    for (std::size_t i = static_cast<std::size_t>(run.givenUpAt) + 2; i < run.shown.size(); ++i) {
      EXPECT_EQ(Interval(run, i), k60Hz) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverVsync,
    testing::Values(
        DriverCase{"WaitsForEachRefresh", {true, k60Hz, 1ms}, true, 0},
        DriverCase{"WaitsAtTheDisplaysOwnRate", {true, Duration(16'683'350), 1ms}, true, 0},
        DriverCase{"QueuesAFewFramesFirst", {true, k60Hz, 1ms, 3}, true, 0},
        DriverCase{"ReturnsAtOnce", {false, k60Hz, 1ms}, false, FramePacer::kWarmupFrames + 1},
        DriverCase{"OwnTimingNear63Hz", {true, Duration(15'723'270), 1ms}, false,
                   kJudged},
        DriverCase{"WaitsTwoRefreshes", {true, 2 * k60Hz, 1ms}, false,
                   kJudged},
        DriverCase{"RefreshOf75HzFor60HzMode", {true, Duration(13'333'333), 1ms}, false,
                   kJudged}),
    [](const auto& c) { return c.param.name; });

TEST(DriverVsync, OneMissedRefreshDoesNotCondemnIt) {
  ManualClock clock;
  FramePacer pacer(clock, k60Hz, true);
  std::vector<Duration> work = Work(100, 3ms);
  work[12] = k60Hz + 3ms;  // the swap after this misses one blank
  const Record run = Present(pacer, clock, Driver{true, k60Hz, 1ms}, work);
  EXPECT_TRUE(pacer.DriverTrusted());
  EXPECT_EQ(run.givenUp, 0);
}

TEST(DriverVsync, GivenUpTheMomentATrustedDriverStopsWaiting) {
  ManualClock clock;
  FramePacer pacer(clock, k60Hz, true);
  Record first = Present(pacer, clock, Driver{true, k60Hz, 1ms}, Work(60, 3ms));
  ASSERT_TRUE(pacer.DriverTrusted());
  ASSERT_EQ(first.givenUp, 0);
  const Record after = Present(pacer, clock, Driver{false, k60Hz, 1ms}, Work(30, 3ms));
  EXPECT_EQ(after.givenUp, 1);
  EXPECT_EQ(after.givenUpAt, 0);
  EXPECT_TRUE(pacer.PacingByTimer());
  for (std::size_t i = 2; i < after.shown.size(); ++i) EXPECT_EQ(Interval(after, i), k60Hz) << i;
}

}  // namespace
}  // namespace d3d9
