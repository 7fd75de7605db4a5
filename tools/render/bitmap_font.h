// The font of the sheet's labels, drawn into the render tool's RGB pictures.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/font/bitmap_font.h"
#include "tools/render/rgb_image.h"

using font::Glyph;
using font::kGlyphAdvance;
using font::kGlyphHeight;
using font::kGlyphWidth;
using font::TextWidth;

// Draws text with its top left at (x, y), each font pixel as scale x scale pixels of colour,
// clipped to the image and to the right edge at clipRight.
void DrawText(RgbImage& image, int x, int y, std::string_view text, int scale, const std::uint8_t colour[3],
              int clipRight);
