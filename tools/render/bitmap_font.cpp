#include "tools/render/bitmap_font.h"

#include <algorithm>
#include <cstring>

void DrawText(RgbImage& image, int x, int y, std::string_view text, int scale, const std::uint8_t colour[3],
              int clipRight) {
  const int right = std::min(image.width, clipRight);
  font::ForEachTextPixel(x, y, text, scale, [&](int px, int py) {
    if (px < 0 || py < 0 || px >= right || py >= image.height) return;
    std::memcpy(image.Pixel(px, py), colour, 3);
  });
}
