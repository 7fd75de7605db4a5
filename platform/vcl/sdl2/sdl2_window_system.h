// The window system of SDL2: real windows on X11 or Wayland.
//
// Implemented: every call of the contract; keys as virtual-key codes by the layout's names;
// SIGINT, SIGTERM, SIGHUP and SIGQUIT as a Quit event; the message box from SDL, above its parent.
//
// Who owns what on a window:
//   - This backend creates and destroys every SDL_Window; an HWND is the SDL_Window* in disguise,
//     valid until the form's window is destroyed.
//   - The SDL2 display (platform/d3d9/display/sdl2) borrows the window through its HWND for the
//     time it is in full-screen, and creates, owns and destroys the one SDL_Renderer on it. The
//     form's owner releases the device (and with it the renderer) before the window goes: the
//     form's OnDestroy runs before its window is destroyed.
//   - This backend never creates a renderer: it paints through SDL's plain window surface, and
//     only while the window has no renderer, so that a renderer owns what is shown once there is one.
//
// Signals: a watcher thread turns each of the four into a Quit event and ends a message box that
// is up, so that the loop ends and the program cleans up. Should the main thread not come back to
// close the window system within a few seconds (blocked in start-up), the watcher raises the
// signal again itself with its default action.
//
// A lost X connection ends the process at once with one line on standard error and status 1,
// without running destructors that would talk to the dead connection.
#pragma once

#include <memory>

#include "platform/vcl/window_system.h"

namespace vcl {

std::unique_ptr<WindowSystem> CreateSdl2WindowSystem();

}  // namespace vcl
