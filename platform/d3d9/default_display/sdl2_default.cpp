#include "platform/d3d9/default_display.h"
#include "platform/d3d9/display/sdl2/sdl2_display.h"

namespace d3d9 {

std::unique_ptr<Display> CreateDefaultDisplay() { return CreateSdl2Display(); }

}  // namespace d3d9
