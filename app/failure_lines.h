// The line on standard error that says why the viewer shows no picture, where the design shows
// nothing and says nothing: the picture itself stays exactly as designed.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/display/display.h"
#include "platform/win/windows.h"
#include "screen/settings.h"

// "the display has no 800x600 mode at 60 Hz (it has: 1024x768 at 60 Hz, 1280x1024 at 75 Hz)":
// the modes on offer each once, in the order given, the first eight of them and then "…";
// without any, the part in brackets is left out. A rate of 0 is a mode whose rate is not known.
std::string NoSuchModeLine(const ViewerSettings& settings, const std::vector<d3d9::DisplayMode>& offered);

// The full-screen modes the Direct3D object's default adapter lists, for the line above.
std::vector<d3d9::DisplayMode> OfferedModes(IDirect3D9& direct3d);

// The lines for a start-up whose device step gave initResult (the missing mode's line ends with
// the options that choose another), with the textures made or not and
// the modes the display offers: the missing mode, a device that could not be made, textures
// that could not be made, a picture of no width or height. None where the picture shows.
std::vector<std::string> StartUpFailureLines(const ViewerSettings& settings, const DisplayGeometry& geometry,
                                             HRESULT initResult, bool texturesMade,
                                             const std::vector<d3d9::DisplayMode>& offered,
                                             const Canvas& canvas = Canvas{});

// The line for a frame that failed, after which the picture stays stopped: the display lost (the
// window left full-screen, was minimised or lost the focus), or another failure by its code.
std::string FrameFailureLine(HRESULT result);
