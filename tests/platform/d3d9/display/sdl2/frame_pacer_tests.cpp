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
  void Yield() override {
    ++yields;
    now_ += kYieldStep;
  }
  void Advance(Duration d) { now_ += d; }

  Duration oversleep{0};
  int sleeps = 0;
  int yields = 0;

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

// The yielding before a deadline ends within one of the clock's yields past it.
::testing::AssertionResult IsNear(Duration actual, Duration wanted) {
  const Duration off = actual > wanted ? actual - wanted : wanted - actual;
  if (off <= ManualClock::kYieldStep) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual.count() << " ns, wanted " << wanted.count();
}
::testing::AssertionResult IsOnePeriod(Duration interval) { return IsNear(interval, k60Hz); }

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
  const Duration lateness = std::max(Duration(0), clock.oversleep - FramePacer::kLongestMargin);
  for (std::size_t i = 2; i < run.shown.size(); ++i) {
    const Duration interval = Interval(run, i);
    // Spinning ends within one yield of the deadline. A wake-up later than the longest margin
    // is not spun for: where the work leaves less than that before the deadline, a frame may
    // be shown up to that much late, and the next one is back on the grid.
    EXPECT_GE(interval, k60Hz - ManualClock::kYieldStep - lateness) << "frame " << i;
    EXPECT_LE(interval, k60Hz + ManualClock::kYieldStep + lateness) << "frame " << i;
  }
  const Duration total = run.shown.back() - run.shown[1];
  EXPECT_LE(total - 238 * k60Hz, lateness + ManualClock::kYieldStep);
  EXPECT_GE(total - 238 * k60Hz, -ManualClock::kYieldStep);
  EXPECT_EQ(pacer.Reanchors(), 0u);
  EXPECT_TRUE(pacer.PacingByTimer());
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, TimerPacing,
    testing::Values(TimerCase{"PreciseSleep", 0us, 4ms}, TimerCase{"SleepWithinMargin", 200us, 4ms},
                    TimerCase{"SleepBeyondMargin", 4ms, 4ms},
                    TimerCase{"SleepBeyondMarginByLittle", 1200us, 4ms},
                    TimerCase{"WorkNearlyAPeriod", 200us, 15ms},
                    TimerCase{"WorkNearlyAPeriodSleepBeyondMargin", 1200us, 15ms}),
    [](const auto& c) { return c.param.name; });

TEST(TimerPacing, SleepsCoarselyAndSpinsOnlyTheLastStretch) {
  ManualClock clock;
  FramePacer pacer(clock, k60Hz, false);
  Present(pacer, clock, Driver{}, Work(11, 2ms));
  EXPECT_EQ(clock.sleeps, 10);
}

struct SpinCase {
  std::string name;
  Duration oversleep;
  Duration settledMargin;  // what the margin comes to once the wake-ups are known
};
void PrintTo(const SpinCase& c, std::ostream* out) { *out << c.name; }

class TimerSpin : public testing::TestWithParam<SpinCase> {};

// The yielding before a deadline is what a spin costs: never more than the longest margin, and
// no more than the sleeps' measured lateness needs once that is known.
TEST_P(TimerSpin, YieldsOnlyForTheMeasuredMargin) {
  ManualClock clock;
  clock.oversleep = GetParam().oversleep;
  FramePacer pacer(clock, k60Hz, false);
  int yieldsBefore = 0;
  int longestRun = 0;
  int settledRun = 0;
  for (int frame = 0; frame < 200; ++frame) {
    clock.Advance(3ms);
    yieldsBefore = clock.yields;
    pacer.BeforeShow();
    const int run = clock.yields - yieldsBefore;
    longestRun = std::max(longestRun, run);
    if (frame >= 150) settledRun = std::max(settledRun, run);
    clock.Advance(1ms);
    pacer.AfterShow();
  }
  const auto spin = [](int yields) { return yields * ManualClock::kYieldStep; };
  EXPECT_LE(spin(longestRun), FramePacer::kLongestMargin + ManualClock::kYieldStep);
  EXPECT_LE(spin(settledRun), GetParam().settledMargin + ManualClock::kYieldStep);
  EXPECT_LE(pacer.Margin(), GetParam().settledMargin + ManualClock::kYieldStep);
  EXPECT_GE(pacer.Margin(), FramePacer::kShortestMargin);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, TimerSpin,
    testing::Values(SpinCase{"PreciseSleep", 0us, FramePacer::kShortestMargin},
                    SpinCase{"WakesAFewMicrosecondsLate", 120us, 120us},
                    SpinCase{"WakesAMillisecondLate", 1ms, FramePacer::kLongestMargin}),
    [](const auto& c) { return c.param.name; });

// A slow wake-up raises the margin at once, so the next deadline is kept.
TEST(TimerSpin, OneLateWakeUpRaisesTheMarginForTheNextFrame) {
  ManualClock clock;
  FramePacer pacer(clock, k60Hz, false);
  const Record settled = Present(pacer, clock, Driver{}, Work(150, 3ms));
  ASSERT_EQ(pacer.Margin(), FramePacer::kShortestMargin);
  clock.oversleep = 200us;
  const Record late = Present(pacer, clock, Driver{}, Work(2, 3ms));
  EXPECT_EQ(pacer.Margin(), 200us);
  const Time grid = settled.shown[0];
  const auto offGrid = [&](Time t) { return (t - grid) % k60Hz; };
  EXPECT_EQ(offGrid(late.shown[0]), 200us - FramePacer::kShortestMargin);  // the one that taught it
  EXPECT_LE(offGrid(late.shown[1]), ManualClock::kYieldStep);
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
  EXPECT_TRUE(IsNear(run.shown[10] - grid, 10 * k60Hz + GetParam().late)) << "waited although late";
  EXPECT_EQ(pacer.Reanchors(), GetParam().reanchors ? 1u : 0u);
  if (GetParam().reanchors) {
    // From the late frame on, a new grid: no frame is hurried to make up for lost time.
    for (std::size_t i = 11; i < run.shown.size(); ++i) EXPECT_TRUE(IsOnePeriod(Interval(run, i))) << i;
  } else {
    // Back on the first grid once the delay is worked off.
    for (std::size_t i = 12; i < run.shown.size(); ++i) {
      EXPECT_TRUE(IsNear(run.shown[i] - grid, static_cast<long>(i) * k60Hz)) << i;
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
      EXPECT_TRUE(IsOnePeriod(Interval(run, i))) << i;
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
  for (std::size_t i = 2; i < after.shown.size(); ++i) EXPECT_TRUE(IsOnePeriod(Interval(after, i))) << i;
}

}  // namespace
}  // namespace d3d9
