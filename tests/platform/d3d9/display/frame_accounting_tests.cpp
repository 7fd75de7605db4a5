#include "platform/d3d9/display/frame_accounting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace d3d9 {
namespace {

using namespace std::chrono_literals;
using Duration = std::chrono::nanoseconds;
using Time = FrameAccounting::Time;

constexpr Duration kPeriod = Duration(1'000'000'000 / 60);

// Intervals in hundredths of a period, so the table reads as refreshes.
std::vector<int> Repeat(int count, std::initializer_list<int> hundredths) {
  std::vector<int> all;
  for (int i = 0; i < count; ++i) all.insert(all.end(), hundredths);
  return all;
}
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct AccountingCase {
  std::string name;
  std::vector<int> intervals;  // hundredths of a period between presents
  std::uint64_t missed;
  std::uint64_t doubled;
  int longest;  // hundredths of a period
};
void PrintTo(const AccountingCase& c, std::ostream* out) { *out << c.name; }

class Accounting : public testing::TestWithParam<AccountingCase> {};

TEST_P(Accounting, CountsMissedRefreshesAndDoubledPresents) {
  const AccountingCase& c = GetParam();
  FrameAccounting accounting(kPeriod);
  Time now{std::chrono::hours(2)};
  accounting.Shown(now);
  Duration total{0};
  for (int hundredths : c.intervals) {
    const Duration interval = kPeriod * hundredths / 100;
    now += interval;
    total += interval;
    accounting.Shown(now);
  }
  const FrameCounts& counts = accounting.Counts();
  EXPECT_EQ(counts.presented, c.intervals.size() + 1);
  EXPECT_EQ(counts.missed, c.missed);
  EXPECT_EQ(counts.doubled, c.doubled);
  EXPECT_EQ(counts.longest, kPeriod * c.longest / 100);
  EXPECT_EQ(counts.elapsed, total);
  EXPECT_EQ(counts.period, kPeriod);
  EXPECT_EQ(counts.clock, FrameClock::kTimer);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Accounting,
    testing::Values(
        AccountingCase{"CleanRun", Repeat(600, {100}), 0, 0, 100},
        AccountingCase{"JitterWithinHalfAPeriod", Repeat(50, {60, 140}), 0, 0, 140},
        AccountingCase{"DisplayOnePercentSlow", Repeat(1000, {101}), 0, 0, 101},
        AccountingCase{"DisplayOnePercentFast", Repeat(1000, {99}), 0, 0, 99},
        AccountingCase{"StallOfTwoPeriodsCountedOnce", Join({Repeat(10, {100}), {200}, Repeat(10, {100})}), 1, 0, 200},
        AccountingCase{"StallOfThreePeriodsMissesTwo", Join({Repeat(10, {100}), {300}, Repeat(10, {100})}), 2, 0, 300},
        AccountingCase{"TwoPresentsInOnePeriod", Join({Repeat(10, {100}), {10, 90}, Repeat(10, {100})}), 0, 1, 100},
        AccountingCase{"LateThenEarly", Join({Repeat(10, {100}), {160, 40}, Repeat(10, {100})}), 1, 1, 160},
        AccountingCase{"ThreePresentsInEachRefresh", Repeat(20, {10, 10, 80}), 0, 40, 80}),
    [](const auto& c) { return c.param.name; });

struct CounterCase {
  std::string name;
  std::vector<std::uint64_t> refreshes;  // the display counter's refresh of each frame shown
  std::uint64_t missed;
  std::uint64_t doubled;
};
void PrintTo(const CounterCase& c, std::ostream* out) { *out << c.name; }

class ByDisplayCounter : public testing::TestWithParam<CounterCase> {};

// The counter alone decides: the moments are those of a clean run at the period, whatever the
// counter says, so a count the timer would make cannot pass for the counter's.
TEST_P(ByDisplayCounter, MissedIsTheGapDoubledIsTheSameRefreshAgain) {
  const CounterCase& c = GetParam();
  FrameAccounting accounting(kPeriod);
  Time now{std::chrono::hours(2)};
  for (std::uint64_t refresh : c.refreshes) {
    accounting.ShownOnRefresh(refresh, now);
    now += kPeriod;
  }
  const FrameCounts& counts = accounting.Counts();
  EXPECT_EQ(counts.presented, c.refreshes.size());
  EXPECT_EQ(counts.missed, c.missed);
  EXPECT_EQ(counts.doubled, c.doubled);
  EXPECT_EQ(counts.clock, FrameClock::kDisplayCounter);
  EXPECT_EQ(counts.elapsed, kPeriod * static_cast<int>(c.refreshes.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ByDisplayCounter,
    testing::Values(CounterCase{"Consecutive", {1000, 1001, 1002, 1003, 1004}, 0, 0},
                    CounterCase{"OneGapOfThree", {7, 8, 12, 13}, 3, 0},
                    CounterCase{"TwoOnOneRefresh", {7, 8, 8, 9}, 0, 1},
                    CounterCase{"GapThenSameRefresh", {7, 10, 10, 11}, 2, 1},
                    CounterCase{"CounterWentBack", {7, 8, 5, 6}, 0, 1},
                    CounterCase{"FirstAlone", {123456}, 0, 0}),
    [](const auto& c) { return c.param.name; });

// A session whose counter is given up goes on by the timer from the last frame the counter saw.
TEST(Accounting, TheTimerTakesOverFromTheCountersLastFrame) {
  FrameAccounting accounting(kPeriod);
  Time now{std::chrono::hours(2)};
  for (std::uint64_t refresh : {50u, 51u, 53u}) {
    accounting.ShownOnRefresh(refresh, now);
    now += kPeriod;
  }
  EXPECT_EQ(accounting.Counts().missed, 1u);
  for (int i = 0; i < 10; ++i) {
    accounting.Shown(now);
    now += kPeriod;
  }
  now += kPeriod;  // one refresh left out
  accounting.Shown(now);
  const FrameCounts& counts = accounting.Counts();
  EXPECT_EQ(counts.clock, FrameClock::kTimer);
  EXPECT_EQ(counts.presented, 14u);
  EXPECT_EQ(counts.missed, 2u);
  EXPECT_EQ(counts.doubled, 0u);
}

// A counter that turns out to run at another rate than the mode (Xvfb's 60 Hz under a 144 Hz
// mode) paced the frames it counted: each stayed up for more than one of the display's refreshes,
// which the counter's own refreshes cannot show. Once the timer takes over, the frames of that
// stretch count as the timer counts them.
TEST(Accounting, ACounterGivenUpBeforeItWasJudgedCountsItsFramesByTheTimer) {
  constexpr Duration kFast = Duration(1'000'000'000 / 144);
  constexpr Duration kCounterPeriod = Duration(1'000'000'000 / 60);
  FrameAccounting accounting(kFast);
  FrameAccounting timerAlone(kFast);
  Time now{std::chrono::hours(2)};
  for (std::uint64_t refresh = 500; refresh < 560; ++refresh) {
    accounting.ShownOnUnjudgedRefresh(refresh, now);
    timerAlone.Shown(now);
    now += kCounterPeriod;
  }
  EXPECT_EQ(accounting.Counts().missed, 0u);  // not yet judged: the counter saw every refresh of its own
  EXPECT_EQ(accounting.Counts().clock, FrameClock::kDisplayCounter);
  for (int i = 0; i < 20; ++i) {
    accounting.Shown(now);
    timerAlone.Shown(now);
    now += kFast;
  }
  const FrameCounts& counts = accounting.Counts();
  EXPECT_EQ(counts.presented, 80u);
  // 59 intervals of 2.4 refreshes each leave out about 1.4 refreshes each.
  EXPECT_GE(counts.missed, 59u);
  EXPECT_EQ(counts.missed, timerAlone.Counts().missed);
  EXPECT_EQ(counts.doubled, timerAlone.Counts().doubled);
  EXPECT_EQ(counts.clock, FrameClock::kTimer);
}

// A counter found to keep the mode's rate keeps its counts of the frames before the verdict,
// whatever the timer made of their moments; a counter that counted more than the timer would
// keeps its counts too, so that no count printed already is taken back.
TEST(Accounting, ACounterJudgedOrCountingMoreKeepsItsCounts) {
  const auto run = [](bool judged) {
    FrameAccounting accounting(kPeriod);
    Time now{std::chrono::hours(2)};
    // One frame reported a refresh late, two on one refresh: the moments say nothing of it.
    for (std::uint64_t refresh : {10u, 11u, 13u, 14u, 14u, 15u}) {
      accounting.ShownOnUnjudgedRefresh(refresh, now);
      now += kPeriod * 3;  // the timer would count two missed refreshes for each frame
    }
    if (judged) {
      accounting.ShownOnRefresh(16, now);
      now += kPeriod;
    }
    accounting.Shown(now);
    return accounting.Counts();
  };
  const FrameCounts judged = run(true);
  EXPECT_EQ(judged.missed, 1u + 0u);  // the counter's, and the timer's frame after it a clean one
  EXPECT_EQ(judged.doubled, 1u);
  const FrameCounts unjudged = run(false);
  EXPECT_EQ(unjudged.missed, 2u * 5u + 2u);  // the timer's, which are more, and the last frame's two
  EXPECT_EQ(unjudged.doubled, 1u);           // the counter's, which the timer did not see
}

// Where the counter takes over from the timer (once the display has measured it, after frames it
// timed), the counter knows no refresh before its first frame: that frame's interval is the
// timer's to count. Here it stays up for two refreshes and a third, one missed.
TEST(Accounting, TheFrameWhereTheCounterTakesOverIsCountedByTheTimer) {
  for (const bool judged : {false, true}) {
    SCOPED_TRACE(judged);
    FrameAccounting accounting(kPeriod);
    Time now{std::chrono::hours(2)};
    for (int i = 0; i < 5; ++i) {
      accounting.Shown(now);
      now += kPeriod;
    }
    now += kPeriod + kPeriod / 3;
    for (std::uint64_t refresh = 700; refresh < 705; ++refresh) {
      if (judged) {
        accounting.ShownOnRefresh(refresh, now);
      } else {
        accounting.ShownOnUnjudgedRefresh(refresh, now);
      }
      now += kPeriod;
    }
    accounting.ShownOnRefresh(705, now);
    const FrameCounts& counts = accounting.Counts();
    EXPECT_EQ(counts.presented, 11u);
    EXPECT_EQ(counts.missed, 1u);
    EXPECT_EQ(counts.doubled, 0u);
    EXPECT_EQ(counts.clock, FrameClock::kDisplayCounter);
  }
}

TEST(Accounting, WithoutAPeriodOnlyPresentsAndIntervalsAreCounted) {
  FrameAccounting accounting(Duration(0));
  Time now{std::chrono::hours(2)};
  for (Duration step : {0ms, 1ms, 50ms, 0ms}) {
    now += step;
    accounting.Shown(now);
  }
  const FrameCounts& counts = accounting.Counts();
  EXPECT_EQ(counts.presented, 4u);
  EXPECT_EQ(counts.missed, 0u);
  EXPECT_EQ(counts.doubled, 0u);
  EXPECT_EQ(counts.longest, 50ms);
  EXPECT_EQ(counts.elapsed, 51ms);
}

TEST(Accounting, RateIsPresentsPerSecondOverTheSession) {
  FrameAccounting accounting(kPeriod);
  EXPECT_EQ(FramesPerSecond(accounting.Counts()), 0.0);
  Time now{std::chrono::hours(2)};
  accounting.Shown(now);
  EXPECT_EQ(FramesPerSecond(accounting.Counts()), 0.0);
  for (int i = 0; i < 120; ++i) {
    now += 20ms;  // 50 Hz against a 60 Hz period
    accounting.Shown(now);
  }
  EXPECT_DOUBLE_EQ(FramesPerSecond(accounting.Counts()), 50.0);
}

}  // namespace
}  // namespace d3d9
