#include "screen/frame_pair.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kScreenWidth = 256;
constexpr int kScreenHeight = 192;
constexpr int kColumns = 32;

// One pixel line as texels, each pixel N times; paper ^ ((ink ^ paper) & mask) picks a colour
// without a branch, so the eight pixels of a byte vectorise.
template <int kN>
void ExpandLine(const std::uint8_t* bitmap, const std::uint8_t* attributes, const std::uint32_t* colours,
                std::uint32_t* out, int n) {
  const int scale = kN > 0 ? kN : n;
  for (int c = 0; c < kColumns; ++c) {
    const std::uint8_t pixels = bitmap[c];
    const std::uint32_t ink = colours[InkIndex(attributes[c])];
    const std::uint32_t paper = colours[PaperIndex(attributes[c])];
    const std::uint32_t difference = ink ^ paper;
    for (int k = 0; k < 8; ++k) {
      const std::uint32_t mask = 0u - ((pixels >> (7 - k)) & 1u);
      const std::uint32_t colour = paper ^ (difference & mask);
      if constexpr (kN > 0) {
        for (int i = 0; i < kN; ++i) out[i] = colour;
      } else {
        std::fill_n(out, scale, colour);
      }
      out += scale;
    }
  }
}

using Expander = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint32_t*, std::uint32_t*, int);

Expander ChooseExpander(int n) {
  switch (n) {
    case 1: return ExpandLine<1>;
    case 2: return ExpandLine<2>;
    case 3: return ExpandLine<3>;
    case 4: return ExpandLine<4>;
    case 8: return ExpandLine<8>;
    default: return ExpandLine<0>;
  }
}

}  // namespace

ColourTables BuildColourTables(const ViewerSettings& settings) {
  ColourTables tables;
  for (int c = 0; c < 8; ++c) {
    const auto level = [&](int bit, std::uint8_t value) {
      return static_cast<std::uint8_t>(((c >> bit) & 1) * value);
    };
    tables.red[c] = level(1, settings.gamma_bright_off);
    tables.green[c] = level(2, settings.gamma_bright_off);
    tables.blue[c] = level(0, settings.gamma_bright_off);
    tables.red[c + 8] = level(1, settings.gamma_bright_on);
    tables.green[c + 8] = level(2, settings.gamma_bright_on);
    tables.blue[c + 8] = level(0, settings.gamma_bright_on);
  }
  return tables;
}

std::uint32_t XrgbColour(const ColourTables& tables, int paletteIndex) {
  const auto i = static_cast<std::size_t>(paletteIndex & 15);
  return 0xFF000000u | std::uint32_t{tables.red[i]} << 16 | std::uint32_t{tables.green[i]} << 8 | tables.blue[i];
}

int LineSource(Picture picture, int y, std::uint8_t blinkmode) {
  bool exchanged = false;
  if (blinkmode == 1) exchanged = (y & 1) != 0;
  if (blinkmode == 2) exchanged = (y & 2) != 0;
  const int own = picture == Picture::A ? 0 : 1;
  return exchanged ? 1 - own : own;
}

void BuildFramePair(Picture picture, const ScreenImage& screen0, const ScreenImage& screen1,
                    const ViewerSettings& settings, const ColourTables& tables, const FrameImage& target) {
  const int n = settings.texturemode;
  if (n == 0 || target.base == nullptr) return;
  const int width = kScreenWidth * n;
  const int height = kScreenHeight * n;
  const auto rowBytes = static_cast<std::ptrdiff_t>(width) * 4;
  if (target.width < width || target.height < height) return;
  if (target.pitch < rowBytes && target.pitch > -rowBytes) return;

  std::uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = XrgbColour(tables, i);

  // Each pixel line is expanded once into a row of texels, then copied to its N texel rows:
  // the texture is written only by whole-row copies, at the speed of memory.
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  const Expander expand = ChooseExpander(n);
  for (int y = 0; y < kScreenHeight; ++y) {
    const ScreenImage& source = LineSource(picture, y, settings.blinkmode) == 0 ? screen0 : screen1;
    expand(&source.bytes[BitmapOffset(y, 0)], &source.bytes[AttributeOffset(y, 0)], colours, row.data(), n);
    std::uint8_t* out = target.base + static_cast<std::ptrdiff_t>(y) * n * target.pitch;
    for (int j = 0; j < n; ++j, out += target.pitch) std::memcpy(out, row.data(), static_cast<std::size_t>(rowBytes));
  }
}
