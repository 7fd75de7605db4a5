#include "screen/frame_pair.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "screen/palette.h"

namespace {

constexpr int kScreenWidth = 256;
constexpr int kScreenHeight = 192;
constexpr int kColumns = 32;

// Lane k of entry b is all ones where bit 7 - k of b is set: a byte's eight pixels as masks.
constexpr auto kPixelMasks = [] {
  std::array<std::array<std::uint32_t, 8>, 256> masks{};
  for (int b = 0; b < 256; ++b) {
    for (int k = 0; k < 8; ++k) masks[b][k] = ((b >> (7 - k)) & 1) != 0 ? 0xFFFFFFFFu : 0u;
  }
  return masks;
}();

// The texels of every attribute byte, looked up once per cell rather than decoded.
struct AttributeColours {
  std::uint32_t paper[256];
  std::uint32_t difference[256];  // ink ^ paper
};

// One pixel line as texels, each pixel N times; paper ^ ((ink ^ paper) & mask) picks a colour
// without a branch, so the eight pixels of a byte vectorise.
template <int kN>
void ExpandLine(const std::uint8_t* bitmap, const std::uint8_t* attributes, const AttributeColours& colours,
                std::uint32_t* out, int n) {
  const int scale = kN > 0 ? kN : n;
  for (int c = 0; c < kColumns; ++c) {
    const std::uint32_t paper = colours.paper[attributes[c]];
    const std::uint32_t difference = colours.difference[attributes[c]];
    const std::array<std::uint32_t, 8>& masks = kPixelMasks[bitmap[c]];
    std::uint32_t pixels[8];
    for (int k = 0; k < 8; ++k) pixels[k] = paper ^ (difference & masks[k]);
    if constexpr (kN == 1) {
      std::memcpy(out, pixels, sizeof pixels);
    } else {
      for (int k = 0; k < 8; ++k) {
        if constexpr (kN > 0) {
          for (int i = 0; i < kN; ++i) out[k * kN + i] = pixels[k];
        } else {
          std::fill_n(out + k * scale, scale, pixels[k]);
        }
      }
    }
    out += 8 * scale;
  }
}

using Expander = void (*)(const std::uint8_t*, const std::uint8_t*, const AttributeColours&, std::uint32_t*, int);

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
  const PaletteLevels levels = LevelsOf(PaletteOf(settings), settings);
  for (int c = 0; c < 8; ++c) {
    const auto level = [&](int bit, std::uint8_t value) {
      return static_cast<std::uint8_t>(((c >> bit) & 1) * value);
    };
    tables.red[c] = level(1, levels.nn);
    tables.green[c] = level(2, levels.nn);
    tables.blue[c] = level(0, levels.nn);
    tables.red[c + 8] = level(1, levels.bb);
    tables.green[c + 8] = level(2, levels.bb);
    tables.blue[c + 8] = level(0, levels.bb);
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

bool PlanesAreWhole(const ScreenPlanes& screen) {
  const int h = screen.cellHeight;
  if (h != 8 && h != 4 && h != 2 && h != 1) return false;
  return screen.attributes.size() == static_cast<std::size_t>(kColumns * (kScreenHeight / h));
}

ScreenPlanes PlanesOf(const ScreenImage& image) {
  ScreenPlanes planes;
  const auto* bytes = image.bytes.data();
  std::memcpy(planes.bitmap.data(), bytes + kScreenBitmapOffset, planes.bitmap.size());
  planes.attributes.assign(bytes + kScreenAttributeOffset, bytes + kScreenImageSize);
  return planes;
}

void BuildFramePair(Picture picture, const ScreenImage& screen0, const ScreenImage& screen1,
                    const ViewerSettings& settings, const ColourTables& tables, const FrameImage& target) {
  BuildFramePair(picture, PlanesOf(screen0), PlanesOf(screen1), settings, tables, target);
}

void BuildFramePair(Picture picture, const ScreenPlanes& screen0, const ScreenPlanes& screen1,
                    const ViewerSettings& settings, const ColourTables& tables, const FrameImage& target) {
  const int n = settings.texturemode;
  if (n == 0 || target.base == nullptr) return;
  if (!PlanesAreWhole(screen0) || !PlanesAreWhole(screen1)) return;
  const int width = kScreenWidth * n;
  const int height = kScreenHeight * n;
  const auto rowBytes = static_cast<std::ptrdiff_t>(width) * 4;
  if (target.width < width || target.height < height) return;
  if (target.pitch < rowBytes && target.pitch > -rowBytes) return;

  AttributeColours colours;
  for (int a = 0; a < 256; ++a) {
    const auto attribute = static_cast<std::uint8_t>(a);
    colours.paper[a] = XrgbColour(tables, PaperIndex(attribute));
    colours.difference[a] = XrgbColour(tables, InkIndex(attribute)) ^ colours.paper[a];
  }

  // Each pixel line is expanded once into its first texel row, which is then copied to the
  // other N - 1: most of the texture is written by whole-row copies, at the speed of memory.
  // A target that is not 4-byte aligned gets the expansion through a scratch row.
  const bool aligned = reinterpret_cast<std::uintptr_t>(target.base) % alignof(std::uint32_t) == 0 &&
                       target.pitch % static_cast<std::ptrdiff_t>(alignof(std::uint32_t)) == 0;
  std::vector<std::uint32_t> scratch(aligned ? 0 : static_cast<std::size_t>(width));
  const Expander expand = ChooseExpander(n);
  const auto copyBytes = static_cast<std::size_t>(rowBytes);
  // Cell heights are powers of two: a shift, not a division, finds each line's attribute row.
  const int shifts[2] = {std::countr_zero(static_cast<unsigned>(screen0.cellHeight)),
                         std::countr_zero(static_cast<unsigned>(screen1.cellHeight))};
  for (int y = 0; y < kScreenHeight; ++y) {
    const int from = LineSource(picture, y, settings.blinkmode);
    const ScreenPlanes& source = from == 0 ? screen0 : screen1;
    std::uint8_t* first = target.base + static_cast<std::ptrdiff_t>(y) * n * target.pitch;
    std::uint32_t* expanded = aligned ? reinterpret_cast<std::uint32_t*>(first) : scratch.data();
    const std::uint8_t* bitmap = source.bitmap.data() + (BitmapOffset(y, 0) - kScreenBitmapOffset);
    const std::uint8_t* attributes = source.attributes.data() + kColumns * (y >> shifts[from]);
    expand(bitmap, attributes, colours, expanded, n);
    if (!aligned) std::memcpy(first, expanded, copyBytes);
    std::uint8_t* out = first;
    for (int j = 1; j < n; ++j) {
      out += target.pitch;
      std::memcpy(out, first, copyBytes);
    }
  }
}
