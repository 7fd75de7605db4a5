// The display of a Direct3D object whose program has not chosen one with SetDisplayFactory.
//
// Defined by the default-display library the program links, exactly one of:
//   qm_d3d9_default_sdl2  the SDL2 window (the viewer)
//   qm_d3d9_default_none  none: Direct3DCreate9 gives no object until a display is chosen (tests,
//                         tools and benchmarks, which put the headless display behind it)
// so that the Direct3D core itself links no display backend.
#pragma once

#include <memory>

#include "platform/d3d9/display/display.h"

namespace d3d9 {

std::unique_ptr<Display> CreateDefaultDisplay();

}  // namespace d3d9
