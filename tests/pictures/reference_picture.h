// The colours of a picture file read straight from its bytes, by the layout of each format and
// nothing of the parsers or the builder: what the pictures opened from a file are held to.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_list.h"

namespace reference {

enum class Layout {
  Screen, Hobeta, TwoScreen, Mgh,
  // Pictures of a 256 × 192 canvas beyond those; "screen" picks the screen in two-screen files,
  // and in 128K snapshots 0 is bank 5, 1 bank 7.
  Bitmap, UlaPlus, HiColour, UlaPlusHiColour, Mlt, Mc, Ifl, Mc4, Attributes, Hlr, Stl, Sna, Z80,
  // Three screens and canvases of their own: screen picks the screen, x and y are canvas pixels.
  Tricolour, Bsc, Bmc4, Bsp, HiRes, Hrg, Chr
};

using Bytes = std::vector<std::uint8_t>;

Bytes ReadWhole(const std::string& path);

// The palette index (0-15) of pixel (x, y) of screen 0 or 1 of a file of that layout.
int PaletteIndex(Layout layout, const Bytes& file, int screen, int x, int y);

// The border colour a file carries for a screen, or -1.
int Border(Layout layout, const Bytes& file, int screen);

// Checks both pictures the builder makes of the pair (default settings, scale 1, blinkmode 0:
// picture A is screen 0 alone, B screen 1) against the files' pixels. Screen s of the pair is
// screen screens[s] of files[s].
struct Source {
  Layout layout;
  const Bytes* file;
  int screen;
};
::testing::AssertionResult PairShows(const PicturePair& pair, Source screen0, Source screen1);

// The texel (default settings) of pixel (x, y) of screen `screen` of a file of that layout.
std::uint32_t ExpectedTexel(Layout layout, const Bytes& file, int screen, int x, int y);

// Checks every screen the builder makes of the picture (BuildFrame with each screen shown, scale
// 1, blinkmode 0) against the files' pixels, screen k against sources[k]; the canvas must be
// 256 × 192.
::testing::AssertionResult ScreensShow(const PicturePair& pair, const std::vector<Source>& sources);

// The canvas a file of one of the canvas layouts has, and the texel (default settings) of its
// canvas pixel (x, y) of screen `screen`.
Canvas CanvasOf(Layout layout, const Bytes& file);
std::vector<std::uint32_t> CanvasTexels(Layout layout, const Bytes& file, int screen);

// Checks every screen the builder makes of the picture (scale 1, blinkmode 0) on its canvas
// against screens[k] of the file.
::testing::AssertionResult CanvasShows(const PicturePair& pair, Layout layout, const Bytes& file,
                                       const std::vector<int>& screens);

}  // namespace reference

namespace reference {

// Opens the arguments both ways, as a whole read (OpenPictureFiles) and as an index
// (OpenPictureIndex): the same names in the same order, the same notes, no screen kept in the
// index, and each picture loaded from it the whole read's, screen for screen.
::testing::AssertionResult IndexAgrees(const std::vector<std::string>& arguments, bool pairSingles);

}  // namespace reference
