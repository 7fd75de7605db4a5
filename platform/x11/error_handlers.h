// How the SDL2 forms answer Xlib's errors: a window that has gone is no fault, and a lost
// connection ends the process at once.
#pragma once

namespace x11 {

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

}  // namespace x11
