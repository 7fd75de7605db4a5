// The window system of a TApplication whose program has chosen none, neither by
// SetWindowSystemFactory nor by handing one to the application.
//
// Defined by the default-window-system library the program links, exactly one of:
//   qm_vcl_default_sdl2  SDL2's (the viewer, and the tests of the SDL2 forms)
//   qm_vcl_default_none  none: an application left without one fails to initialise (the render
//                        tool and the tests, which hand theirs over)
// so that the forms themselves link no window-system backend.
#pragma once

#include <memory>

#include "platform/vcl/window_system.h"

namespace vcl {

std::unique_ptr<WindowSystem> CreateDefaultWindowSystem();

}  // namespace vcl
