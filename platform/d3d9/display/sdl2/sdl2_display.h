// The display of a real SDL2 window: exclusive full-screen in a mode of the
// window's display, frames streamed unchanged, one frame per refresh.
#pragma once

#include <memory>

#include "platform/d3d9/display/display.h"

namespace d3d9 {

std::unique_ptr<Display> CreateSdl2Display();

}  // namespace d3d9
