// Where a picture's screens, shown in turn, will be seen to flicker.
//
// Per pixel, from the screens' stored sRGB values decoded to linear light: the swing of relative
// luminance Y = 0.2126 R + 0.7152 G + 0.0722 B (Rec. 709 weights, display white 1) between the
// brightest and darkest screen, and the colour difference at equal luminance, the largest
// channel difference once each screen's colour is scaled to the screens' mean luminance (black,
// which has no colour of its own, counts as grey). At the 25-30 Hz of the alternation the eye
// fuses colour differences but still sees the swing of luminance: a swing of kVisibleSwing or
// more is visible flicker; a pixel whose swing stays below it but whose colours differ is
// colour-only, and fuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "screen/frame_pair.h"

// Peak to trough, as a share of the display's white: an amplitude of 1.5 % of white.
inline constexpr double kVisibleSwing = 0.03;

// Relative luminance of one stored sRGB colour.
double RelativeLuminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

struct PixelFlicker {
  double swing = 0;   // largest less smallest Y of the screens
  double colour = 0;  // largest channel difference at equal luminance, in linear light
  bool Visible() const { return swing >= kVisibleSwing; }
  bool ColourOnly() const;
};

// The measure of one pixel from its D3DFMT_A8R8G8B8 texels, one per screen (alpha ignored; the
// first eight screens count).
PixelFlicker MeasurePixel(std::span<const std::uint32_t> texels);

struct FlickerScore {
  std::size_t pixels = 0;
  double visiblePercent = 0;     // share of pixels whose swing is visible
  double meanSwing = 0;          // mean swing over every pixel
  double colourOnlyPercent = 0;  // share of pixels that differ in colour only
};

// The score over the size every screen shares; all zero with no screen or no pixel.
FlickerScore ScoreFlicker(std::span<const FrameImage> screens);

// The flicker map: a visible swing in orange, (s, s / 2, 0) with s = 96 + 159 * swing rounded (and
// halved downward); a colour-only difference in blue, (0, c / 2, c) with c = 96 + 159 * min(1, colour); every other
// pixel dark, the grey of the mix's luminance at a quarter of its level (0-63), so the picture
// stays recognisable. Written over the size the screens, mix and target share, alpha 255.
void DrawFlickerMap(std::span<const FrameImage> screens, const FrameImage& mix, const FrameImage& target);

// The colours DrawFlickerMap writes, for tests and legends.
std::uint32_t FlickerMapColour(const PixelFlicker& flicker, std::uint32_t mixTexel);
