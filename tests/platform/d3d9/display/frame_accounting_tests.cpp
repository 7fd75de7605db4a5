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
