// A small bitmap font of our own: capitals, digits and a little punctuation, each glyph 5 x 7
// pixels on a 6-pixel advance, for labels and short messages drawn without a font library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace font {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;

// Row r of a glyph, bit 4 its leftmost pixel. Lower-case letters take their capital's glyph;
// a character the font does not have takes '?'.
std::array<std::uint8_t, kGlyphHeight> Glyph(char c);

// The width of text drawn at scale, without the last glyph's spacing.
int TextWidth(std::string_view text, int scale);

// Calls lit(x, y) for every pixel of text drawn at scale with its top left at (x, y), unclipped.
void ForEachTextPixel(int x, int y, std::string_view text, int scale, const std::function<void(int, int)>& lit);

// 32-bit pixels in rows: base, pitch in bytes, width and height.
struct PixelRows32 {
  std::uint8_t* base = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(base + y * pitch); }
};

// Draws text with its top left at (x, y), each font pixel as scale x scale pixels of colour,
// clipped to the view and to the right edge at clipRight.
void DrawText(const PixelRows32& view, int x, int y, std::string_view text, int scale, std::uint32_t colour,
              int clipRight);

}  // namespace font
