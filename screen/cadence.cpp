#include "screen/cadence.h"

#include <cmath>

Cadence ChooseCadence(const ViewerSettings& settings, int rateHz) {
  if (settings.cadence != static_cast<std::uint8_t>(CadenceName::Lcd)) return {settings.hold, settings.phase_guard};
  if (rateHz < 100) {
    return {1, settings.phase_guard != 0 ? settings.phase_guard : kLcdPhaseGuard};
  }
  constexpr double kCycleHz = 25.0;
  int best = 2;
  for (int k = 4; k <= 254; k += 2) {
    const double here = std::abs(rateHz / (2.0 * k) - kCycleHz);
    const double before = std::abs(rateHz / (2.0 * best) - kCycleHz);
    if (here < before) best = k;
    if (rateHz / (2.0 * k) < kCycleHz) break;
  }
  return {static_cast<std::uint8_t>(best), 0};
}
