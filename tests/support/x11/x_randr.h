// What a monitor offers and shows, through RandR, for the tests that switch the display's mode:
// the mode the first output shows, and one more mode it can be switched to. RandR's headers stay
// in its source: they bring X Render's names, which the screen core's own names would meet.
#pragma once

#include <X11/Xlib.h>

namespace qmtest {

struct OutputSize {
  int width = 0;
  int height = 0;
};

// The size of the mode the first CRTC shows now, or 0 x 0.
OutputSize FirstOutputMode(Display* display);

// Gives the first output one more mode it can be switched to, as a monitor would offer it (Xvfb
// offers only its own size until told of another); false where the server cannot. Programs see
// it from their next look at the modes on.
bool AddFirstOutputMode(Display* display, int width, int height, int rate);

// Switches the first CRTC to a mode of the size it shows with this rate, so that programs see the
// desktop's rate (Xvfb's own mode reports none); false where the server cannot.
bool ShowFirstOutputAtRate(Display* display, int rate);

}  // namespace qmtest
