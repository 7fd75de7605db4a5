// A small bitmap font of our own for the labels of a sheet: capitals, digits and a little
// punctuation, each glyph 5 x 7 pixels on a 6-pixel advance.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tools/render/rgb_image.h"

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;

// Row r of a glyph, bit 4 its leftmost pixel. Lower-case letters take their capital's glyph;
// a character the font does not have takes '?'.
std::array<std::uint8_t, kGlyphHeight> Glyph(char c);

// The width of text drawn at scale, without the last glyph's spacing.
int TextWidth(std::string_view text, int scale);

// Draws text with its top left at (x, y), each font pixel as scale x scale pixels of colour,
// clipped to the image and to the right edge at clipRight.
void DrawText(RgbImage& image, int x, int y, std::string_view text, int scale, const std::uint8_t colour[3],
              int clipRight);
