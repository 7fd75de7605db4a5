// Which mode the viewer asks the display for: the configured one as designed, or the one the
// display shows now, when asked (--mode desktop) or when pictures were named on the command line
// and the configured mode is one the display does not have.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/display/display.h"
#include "screen/settings.h"

enum class ModeChoice {
  Configured,       // width, height and frequency, as designed
  Current,          // the display's current mode, as asked
  CurrentWithNote,  // the display's current mode instead of a missing one, said on stderr
};

struct ModeQuestion {
  bool desktopAsked = false;   // --mode desktop
  bool modeGiven = false;      // --mode WIDTHxHEIGHT[@HZ]
  bool filesGiven = false;     // pictures named on the command line
  bool windowed = false;       // "window": no mode is taken
  ViewerSettings settings;     // width, height, frequency as configured
  std::vector<d3d9::DisplayMode> offered;  // empty where the display cannot tell
};

ModeChoice ChooseMode(const ModeQuestion& question);

// True where a mode of the offered ones has the settings' size and their rate (a mode of rate 0
// takes any), as the display takes modes.
bool OffersMode(const std::vector<d3d9::DisplayMode>& offered, const ViewerSettings& settings);

// "the display has no 800x600 mode at 60 Hz; the pictures are shown on its current mode,
// 1920x1080 at 60 Hz, without a mode switch (--mode WIDTHxHEIGHT[@HZ] chooses a mode)".
std::string CurrentModeNote(const ViewerSettings& configured, const d3d9::DisplayMode& current);
