// Whether a window manager of the EWMH kind runs on the X server of a window: one that carries
// out full-screen requests, moving and sizing the window itself.
#pragma once

struct SDL_Window;

namespace d3d9 {

// False off X11 and on a bare server (a kiosk, xinit).
bool X11WindowManagerRuns(SDL_Window* window);

}  // namespace d3d9
