#pragma once

namespace vcl_detail {

// Keeps Xlib's default error handler, which ends the process, from firing for a window that has
// gone: a window manager destroys its frame windows whenever it likes, and a request SDL sends
// about one in the meantime answers BadWindow. Every other error still reaches the handler that
// was installed before (SDL's, which gives the display mode back before the default one exits).
void GuardAgainstVanishedWindows();

}  // namespace vcl_detail
