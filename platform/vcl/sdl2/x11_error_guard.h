#pragma once

namespace vcl_detail {

// Keeps Xlib's default error handler, which ends the process, from firing for a window that has
// gone: a window manager destroys its frame windows whenever it likes, and a request SDL sends
// about one in the meantime answers BadWindow. Every other error still reaches the handler that
// was installed before (SDL's, which gives the display mode back before the default one exits).
void GuardAgainstVanishedWindows();

// The same, for the time after SDL's video has ended: SDL puts back the handler it found when it
// started, and only then closes its connections, on which answers about windows already gone may
// still be waiting. Installed before SDL starts, this is the handler it finds.
void GuardBeforeVideo();

// On a lost connection Xlib calls exit(), and the destructors that run then talk to the dead
// connection for ever. This ends the process at once instead: one line on standard error (none
// from a child, such as the one that shows a message box), status 1.
void EndAtOnceOnLostConnection();

// Waits until the server has answered every request sent so far on the connection.
void Sync(void* display);

// After a message box: drops the focus events queued for the connection while the box had the
// focus, and gives the focus to window again, so that one focus-in is what comes next.
void TakeFocusBack(void* display, unsigned long window);

// Moves a full-screen window to its display's origin where nobody else does it: without a window
// manager, the window keeps whatever position it had before it went full-screen.
void MoveToOrigin(void* display, unsigned long window, int x, int y);

}  // namespace vcl_detail
