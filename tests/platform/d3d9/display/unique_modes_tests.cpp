// The modes a display offers, each once.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/display/display.h"

namespace d3d9 {
namespace {

bool Same(const std::vector<DisplayMode>& a, const std::vector<DisplayMode>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].refreshRate != b[i].refreshRate) return false;
  }
  return true;
}

TEST(UniqueModes, KeepsTheFirstOfEachSizeAndRateInOrder) {
  const struct {
    const char* name;
    std::vector<DisplayMode> given;
    std::vector<DisplayMode> expected;
  } cases[] = {
      {"none", {}, {}},
      {"repeats apart", {{800, 600, 60}, {1024, 768, 60}, {800, 600, 60}}, {{800, 600, 60}, {1024, 768, 60}}},
      {"another rate is another mode", {{800, 600, 60}, {800, 600, 75}, {800, 600, 0}},
       {{800, 600, 60}, {800, 600, 75}, {800, 600, 0}}},
      {"another width or height is another mode", {{800, 600, 60}, {600, 800, 60}, {800, 601, 60}},
       {{800, 600, 60}, {600, 800, 60}, {800, 601, 60}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Same(UniqueModes(c.given), c.expected));
  }
}

}  // namespace
}  // namespace d3d9
