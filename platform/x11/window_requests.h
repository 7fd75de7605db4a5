// Requests about one window that the SDL2 forms send to the X server themselves, where SDL has
// none: waiting for the server, taking the focus back, and moving a window no manager places.
// Display* and Window are passed as void* and unsigned long, so that the X headers' macros stay
// out of the callers.
#pragma once

namespace x11 {

// Waits until the server has answered every request sent so far on the connection.
void Sync(void* display);

// After a message box: drops the focus events queued for the connection while the box had the
// focus, and gives the focus to window again, so that one focus-in is what comes next.
void TakeFocusBack(void* display, unsigned long window);

// The addresses of the text/uri-list the window's last drop brought, as SDL's X11 driver leaves
// it in the window's property of that name (it asks for the drop into PRIMARY): the lines that
// are neither empty nor comments; -1 where the window holds no such list.
int DroppedUriCount(void* display, unsigned long window, const char* property);

// Moves a full-screen window to its display's origin where nobody else does it: without a window
// manager, the window keeps whatever position it had before it went full-screen.
void MoveToOrigin(void* display, unsigned long window, int x, int y);

}  // namespace x11
