#include "platform/d3d9/display/display.h"

#include <algorithm>

namespace d3d9 {

std::vector<DisplayMode> UniqueModes(const std::vector<DisplayMode>& modes) {
  std::vector<DisplayMode> unique;
  for (const DisplayMode& mode : modes) {
    const bool seen = std::any_of(unique.begin(), unique.end(), [&](const DisplayMode& other) {
      return other.width == mode.width && other.height == mode.height && other.refreshRate == mode.refreshRate;
    });
    if (!seen) unique.push_back(mode);
  }
  return unique;
}

}  // namespace d3d9
