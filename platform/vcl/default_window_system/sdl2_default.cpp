#include "platform/vcl/default_window_system.h"
#include "platform/vcl/sdl2/sdl2_window_system.h"

namespace vcl {

std::unique_ptr<WindowSystem> CreateDefaultWindowSystem() { return CreateSdl2WindowSystem(); }

}  // namespace vcl
