// How long each picture stays on the display: as designed, or chosen for an LCD panel.
//
// An LCD flips the polarity of its pixels on every refresh, so a picture that always falls on the
// same polarity charges the pixels and leaves a ghost. With an even hold each picture is shown
// on both polarities; A A B B at 100 Hz is the original machine's 25 Hz cycle.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/settings.h"

enum class CadenceName : std::uint8_t {
  Designed = 0,  // "hold" and "phase_guard" as the settings give them
  Lcd = 1,
};

inline constexpr std::array<std::string_view, 2> kCadenceNames = {"designed", "lcd"};

struct Cadence {
  std::uint8_t hold = 1;
  std::uint16_t phaseGuard = 0;  // seconds; 0 is off

  bool operator==(const Cadence&) const = default;
};

// The phase guard the LCD cadence turns on where no even hold fits: a swap every second.
inline constexpr std::uint16_t kLcdPhaseGuard = 1;

// The cadence for a display refreshing rateHz times a second. Designed (and any value of
// "cadence" but 1) keeps the settings' hold and phase guard. Lcd at 100 Hz or more gives the
// even hold K whose cycle, rateHz / 2K, is nearest 25 Hz (the shorter hold on a tie), phase guard
// off; below 100 Hz hold 1 with the phase guard on (the settings' period where one is set).
Cadence ChooseCadence(const ViewerSettings& settings, int rateHz);
