// The LCD cadence: the hold and phase guard chosen from the display's rate.

#include "screen/cadence.h"

#include <gtest/gtest.h>

namespace {

struct RateCase {
  int rateHz;
  Cadence expected;
};

class LcdCadence : public ::testing::TestWithParam<RateCase> {};

TEST_P(LcdCadence, EvenHoldNearestTwentyFiveHertzFromOneHundredUpPhaseGuardBelow) {
  ViewerSettings settings;
  settings.cadence = static_cast<std::uint8_t>(CadenceName::Lcd);
  EXPECT_EQ(ChooseCadence(settings, GetParam().rateHz), GetParam().expected);
}

// 144 Hz: hold 2 gives 36 Hz, hold 4 18 Hz, nearer 25. 240 Hz: 30 and 20 Hz are as near; the
// shorter hold, the faster cycle, is chosen.
INSTANTIATE_TEST_SUITE_P(Rates, LcdCadence,
                         ::testing::Values(RateCase{50, {1, kLcdPhaseGuard}}, RateCase{60, {1, kLcdPhaseGuard}},
                                           RateCase{75, {1, kLcdPhaseGuard}}, RateCase{99, {1, kLcdPhaseGuard}},
                                           RateCase{100, {2, 0}}, RateCase{120, {2, 0}}, RateCase{144, {4, 0}},
                                           RateCase{165, {4, 0}}, RateCase{200, {4, 0}}, RateCase{240, {4, 0}}),
                         [](const auto& tested) { return std::to_string(tested.param.rateHz) + "Hz"; });

TEST(ChooseCadence, DesignedKeepsTheSettingsAndLcdKeepsAChosenPhaseGuard) {
  ViewerSettings settings;
  settings.hold = 3;
  settings.phase_guard = 7;
  EXPECT_EQ(ChooseCadence(settings, 144), (Cadence{3, 7}));
  settings.cadence = 2;  // not a cadence: as designed
  EXPECT_EQ(ChooseCadence(settings, 144), (Cadence{3, 7}));
  settings.cadence = static_cast<std::uint8_t>(CadenceName::Lcd);
  EXPECT_EQ(ChooseCadence(settings, 60), (Cadence{1, 7}));
  EXPECT_EQ(ChooseCadence(settings, 120), (Cadence{2, 0}));
}

}  // namespace
