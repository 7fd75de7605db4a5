// Whether a window manager of the EWMH kind runs on the X server of a window: one that carries
// out full-screen requests, moving and sizing the window itself.
#pragma once

struct SDL_Window;

namespace d3d9 {

// False off X11 and on a bare server (a kiosk, xinit).
bool X11WindowManagerRuns(SDL_Window* window);

// SDL_SetWindowSize, sent straight to the X server while no window manager holds the window (it
// is unmapped and not managed): redirected to a manager, the request would keep SDL waiting for
// the manager's answer. Elsewhere the plain SDL call.
void SetSizeOfUnmanaged(SDL_Window* window, int width, int height);

}  // namespace d3d9
