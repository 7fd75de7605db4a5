#include "platform/vcl/default_window_system.h"

namespace vcl {

std::unique_ptr<WindowSystem> CreateDefaultWindowSystem() { return nullptr; }

}  // namespace vcl
