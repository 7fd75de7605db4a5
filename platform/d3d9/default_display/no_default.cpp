#include "platform/d3d9/default_display.h"

namespace d3d9 {

std::unique_ptr<Display> CreateDefaultDisplay() { return nullptr; }

}  // namespace d3d9
