#include "screen/frame_pair.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "screen/palette.h"

namespace {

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

// Eight pixels as texels, each `scale` (kN where known) times, by stores of fixed size.
template <int kN>
inline void WriteEight(const std::uint32_t (&pixels)[8], std::uint32_t* out, int scale) {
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
}

// One pixel line as texels, each pixel N times; paper ^ ((ink ^ paper) & mask) picks a colour
// without a branch, so the eight pixels of a byte vectorise.
// kColumns is the screen's 32 where known, so that the loop's count is a constant; 0 for any.
template <int kN, int kColumns>
void ExpandLine(const std::uint8_t* bitmap, const std::uint8_t* attributes, const AttributeColours& colours,
                std::uint32_t* out, int n, int columns) {
  const int scale = kN > 0 ? kN : n;
  const int count = kColumns > 0 ? kColumns : columns;
  for (int c = 0; c < count; ++c) {
    const std::uint32_t paper = colours.paper[attributes[c]];
    const std::uint32_t difference = colours.difference[attributes[c]];
    const std::array<std::uint32_t, 8>& masks = kPixelMasks[bitmap[c]];
    std::uint32_t pixels[8];
    for (int k = 0; k < 8; ++k) pixels[k] = paper ^ (difference & masks[k]);
    WriteEight<kN>(pixels, out, scale);
    out += 8 * scale;
  }
}

using Expander = void (*)(const std::uint8_t*, const std::uint8_t*, const AttributeColours&, std::uint32_t*, int, int);

template <int kColumns>
Expander ChooseExpander(int n) {
  switch (n) {
    case 1: return ExpandLine<1, kColumns>;
    case 2: return ExpandLine<2, kColumns>;
    case 3: return ExpandLine<3, kColumns>;
    case 4: return ExpandLine<4, kColumns>;
    case 8: return ExpandLine<8, kColumns>;
    default: return ExpandLine<0, kColumns>;
  }
}

std::size_t InterleavedLine(int y) { return static_cast<std::size_t>(2048 * (y / 64) + 256 * (y % 8) + 32 * ((y % 64) / 8)); }

int AttributeRows(const ScreenPlanes& screen) { return (screen.lines + screen.cellHeight - 1) / screen.cellHeight; }

// A screen's colours: the texels of each attribute byte, and of the sixteen palette indices that
// border art uses.
struct ScreenColours {
  AttributeColours attributes;
  std::uint32_t border[16];
};

void FillColours(std::span<const std::uint8_t> palette, const ColourTables& tables, ScreenColours& colours) {
  if (palette.empty()) {
    for (int a = 0; a < 256; ++a) {
      const auto attribute = static_cast<std::uint8_t>(a);
      colours.attributes.paper[a] = XrgbColour(tables, PaperIndex(attribute));
      colours.attributes.difference[a] = XrgbColour(tables, InkIndex(attribute)) ^ colours.attributes.paper[a];
    }
  } else {
    for (int a = 0; a < 256; ++a) {
      const int group = 16 * (a >> 6);
      const std::uint32_t ink = UlaPlusColour(palette[static_cast<std::size_t>(group + (a & 7))]);
      const std::uint32_t paper = UlaPlusColour(palette[static_cast<std::size_t>(group + 8 + ((a >> 3) & 7))]);
      colours.attributes.paper[a] = paper;
      colours.attributes.difference[a] = ink ^ paper;
    }
  }
  for (int i = 0; i < 16; ++i) colours.border[i] = XrgbColour(tables, i);
}

// count texels of one colour, eight at a time by fixed-size copies, which compile to vector
// stores where a fill of any length would store one texel at a time.
void FillTexels(std::uint32_t* out, std::size_t count, std::uint32_t colour) {
  std::uint32_t block[8];
  for (std::uint32_t& texel : block) texel = colour;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) std::memcpy(out + i, block, sizeof block);
  for (; i < count; ++i) out[i] = colour;
}

// Border art as texels, each pixel N times: eight pixels looked up, then written as ExpandLine
// writes a byte's eight pixels, so that the stores are of fixed size and vectorise.
template <int kN>
void ExpandBorderPixels(const std::uint8_t* art, const std::uint32_t* palette, std::uint32_t* out, int n, int count) {
  const int scale = kN > 0 ? kN : n;
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    std::uint32_t pixels[8];
    for (int k = 0; k < 8; ++k) pixels[k] = palette[art[x + k] & 15];
    WriteEight<kN>(pixels, out, scale);
    out += 8 * scale;
  }
  for (; x < count; ++x, out += scale) std::fill_n(out, scale, palette[art[x] & 15]);
}

void ExpandBorder(int n, const std::uint8_t* art, const std::uint32_t* palette, std::uint32_t* out, int count) {
  switch (n) {
    case 1: return ExpandBorderPixels<1>(art, palette, out, n, count);
    case 2: return ExpandBorderPixels<2>(art, palette, out, n, count);
    case 3: return ExpandBorderPixels<3>(art, palette, out, n, count);
    case 4: return ExpandBorderPixels<4>(art, palette, out, n, count);
    case 8: return ExpandBorderPixels<8>(art, palette, out, n, count);
    default: return ExpandBorderPixels<0>(art, palette, out, n, count);
  }
}

// Canvas pixels [from, to) of canvas line y outside the screen area, each N texels wide.
void FillBorder(const ScreenPlanes& screen, const ScreenColours& colours, int canvasWidth, int y, int from, int to,
                std::uint32_t* out, int n) {
  if (from >= to) return;
  out += static_cast<std::ptrdiff_t>(from) * n;
  if (screen.borderArt.empty()) {
    FillTexels(out, static_cast<std::size_t>(to - from) * static_cast<std::size_t>(n), 0xFF000000u);
    return;
  }
  const std::uint8_t* art = screen.borderArt.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(canvasWidth);
  ExpandBorder(n, art + from, colours.border, out, to - from);
}

// What each line needs of its screen, worked out once per screen.
struct LineSetup {
  const ScreenPlanes* planes;
  const std::uint8_t* bitmap;
  const std::uint8_t* attributes;
  const ScreenColours* colours;
  Expander expand;
  int bottom, right;
  int rowShift;    // log2 of the cell height, or -1 for a height that is no power of two
  bool wholeLine;  // the screen area spans the canvas: no border on its lines
};

struct Lines {
  const FrameImage& target;
  const Canvas& canvas;
  int n;
  bool aligned;
  std::uint32_t* scratch;
  std::size_t copyBytes;
  std::size_t own, next;
  int exchangeMask;
};

// Every canvas line of the picture. kPlain: every screen is a plain 256 × 192 one (interleaved
// bitmap, attribute rows of a power-of-two height, nothing around it), whose lines take the few
// steps the builder always took; the other layouts pay for their generality on each line.
template <bool kPlain>
void WriteLines(const Lines& lines, const std::vector<LineSetup>& sources) {
  // Locals, not the structs' fields: the texel writes could alias those and force reloads.
  std::uint8_t* const base = lines.target.base;
  const std::ptrdiff_t pitch = lines.target.pitch;
  const Canvas canvas = lines.canvas;
  const int n = lines.n;
  const bool aligned = lines.aligned;
  const std::size_t copyBytes = lines.copyBytes;
  const int exchangeMask = lines.exchangeMask;
  const LineSetup* const own = &sources[lines.own];
  const LineSetup* const next = &sources[lines.next];
  for (int y = 0; y < canvas.height; ++y) {
    const LineSetup& source = (y & exchangeMask) != 0 ? *next : *own;
    const ScreenPlanes& planes = *source.planes;
    std::uint8_t* first = base + static_cast<std::ptrdiff_t>(y) * n * pitch;
    std::uint32_t* expanded = aligned ? reinterpret_cast<std::uint32_t*>(first) : lines.scratch;
    if constexpr (kPlain) {
      source.expand(source.bitmap + InterleavedLine(y),
                    source.attributes + kColumns * static_cast<std::size_t>(y >> source.rowShift),
                    source.colours->attributes, expanded, n, kColumns);
    } else if (y < planes.top || y >= source.bottom) {
      FillBorder(planes, *source.colours, canvas.width, y, 0, canvas.width, expanded, n);
    } else {
      const int line = planes.lineHeight == 1 ? y - planes.top : (y - planes.top) / planes.lineHeight;
      const int row = source.rowShift >= 0 ? line >> source.rowShift : line / planes.cellHeight;
      const auto columns = static_cast<std::size_t>(planes.columns);
      const std::uint8_t* bitmap = planes.bitmap.data() + (planes.bitmapOrder == ByteOrder::Interleaved
                                                               ? InterleavedLine(line)
                                                               : columns * static_cast<std::size_t>(line));
      const std::uint8_t* attributes =
          planes.attributes.data() + (planes.attributeOrder == ByteOrder::Interleaved
                                          ? InterleavedLine(line)
                                          : columns * static_cast<std::size_t>(row));
      if (source.wholeLine) {
        source.expand(bitmap, attributes, source.colours->attributes, expanded, n, planes.columns);
      } else {
        FillBorder(planes, *source.colours, canvas.width, y, 0, planes.left, expanded, n);
        source.expand(bitmap, attributes, source.colours->attributes,
                      expanded + static_cast<std::ptrdiff_t>(planes.left) * n, n, planes.columns);
        FillBorder(planes, *source.colours, canvas.width, y, source.right, canvas.width, expanded, n);
      }
    }
    if (!aligned) std::memcpy(first, expanded, copyBytes);
    std::uint8_t* out = first;
    for (int j = 1; j < n; ++j) {
      out += pitch;
      std::memcpy(out, first, copyBytes);
    }
  }
}

void Build(std::size_t shown, std::span<const ScreenPlanes* const> screens, const Canvas& canvas,
           const ViewerSettings& settings, const ColourTables& tables, const FrameImage& target) {
  const int n = settings.texturemode;
  if (n == 0 || target.base == nullptr || screens.empty() || shown >= screens.size()) return;
  if (canvas.width <= 0 || canvas.height <= 0 || canvas.width > 65536 || canvas.height > 65536) return;
  for (const ScreenPlanes* screen : screens) {
    if (!PlanesFit(*screen, canvas)) return;
  }
  const int width = canvas.width * n;
  const int height = canvas.height * n;
  const auto rowBytes = static_cast<std::ptrdiff_t>(width) * 4;
  if (target.width < width || target.height < height) return;
  if (target.pitch < rowBytes && target.pitch > -rowBytes) return;

  // Screens with the standard colours share one table; a palette screen has its own.
  ScreenColours standard;
  FillColours({}, tables, standard);
  std::vector<ScreenColours> ownColours;
  std::vector<const ScreenColours*> colourOf(screens.size(), &standard);
  ownColours.reserve(static_cast<std::size_t>(
      std::count_if(screens.begin(), screens.end(), [](const ScreenPlanes* s) { return !s->palette.empty(); })));
  for (std::size_t s = 0; s < screens.size(); ++s) {
    if (screens[s]->palette.empty()) continue;
    FillColours(screens[s]->palette, tables, ownColours.emplace_back());
    colourOf[s] = &ownColours.back();
  }

  // Each pixel line is expanded once into its first texel row, which is then copied to the
  // other N - 1: most of the texture is written by whole-row copies, at the speed of memory.
  // A target that is not 4-byte aligned gets the expansion through a scratch row.
  const bool aligned = reinterpret_cast<std::uintptr_t>(target.base) % alignof(std::uint32_t) == 0 &&
                       target.pitch % static_cast<std::ptrdiff_t>(alignof(std::uint32_t)) == 0;
  std::vector<std::uint32_t> scratch(aligned ? 0 : static_cast<std::size_t>(width));
  const Expander expandScreen = ChooseExpander<kColumns>(n), expandAny = ChooseExpander<0>(n);
  const auto copyBytes = static_cast<std::size_t>(rowBytes);
  // LineSource's choice with its remainders taken once, not on every line.
  const std::size_t own = shown, next = shown + 1 == screens.size() ? 0 : shown + 1;
  const int exchangeMask = settings.blinkmode == 1 ? 1 : settings.blinkmode == 2 ? 2 : 0;
  std::vector<LineSetup> sources;
  sources.reserve(screens.size());
  bool plain = true;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const ScreenPlanes& planes = *screens[i];
    const auto cellHeight = static_cast<unsigned>(planes.cellHeight);
    const int rowShift = std::has_single_bit(cellHeight) ? std::countr_zero(cellHeight) : -1;
    const bool wholeLine = planes.left == 0 && 8 * planes.columns == canvas.width;
    sources.push_back({&planes, planes.bitmap.data(), planes.attributes.data(), colourOf[i], planes.columns == kColumns ? expandScreen : expandAny,
                       planes.top + planes.lines * planes.lineHeight, planes.left + 8 * planes.columns, rowShift,
                       wholeLine});
    plain = plain && wholeLine && planes.top == 0 && planes.lines == canvas.height && planes.lineHeight == 1 &&
            planes.bitmapOrder == ByteOrder::Interleaved && planes.attributeOrder == ByteOrder::Linear && rowShift >= 0;
  }
  const Lines lines{target, canvas, n, aligned, scratch.data(), copyBytes, own, next, exchangeMask};
  if (plain) {
    WriteLines<true>(lines, sources);
  } else {
    WriteLines<false>(lines, sources);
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

int LineSource(int shown, int count, int y, std::uint8_t blinkmode) {
  bool exchanged = false;
  if (blinkmode == 1) exchanged = (y & 1) != 0;
  if (blinkmode == 2) exchanged = (y & 2) != 0;
  const int own = count > 0 ? shown % count : 0;
  return exchanged && count > 0 ? (own + 1) % count : own;
}

int LineSource(Picture picture, int y, std::uint8_t blinkmode) {
  return LineSource(picture == Picture::A ? 0 : 1, 2, y, blinkmode);
}

bool PlanesAreWhole(const ScreenPlanes& screen) {
  if (screen.columns <= 0 || screen.lines <= 0 || screen.columns > 8192 || screen.lines > 8192) return false;
  if (screen.cellHeight <= 0 || screen.lineHeight <= 0 || screen.lineHeight > 8) return false;
  const auto columns = static_cast<std::size_t>(screen.columns);
  if (screen.bitmap.size() != columns * static_cast<std::size_t>(screen.lines)) return false;
  const bool standard = screen.columns == kColumns && screen.lines == kScreenHeight;
  if (screen.bitmapOrder == ByteOrder::Interleaved && !standard) return false;
  if (screen.attributeOrder == ByteOrder::Interleaved && (!standard || screen.cellHeight != 1)) return false;
  if (!screen.palette.empty() && screen.palette.size() != 64) return false;
  return screen.attributes.size() == columns * static_cast<std::size_t>(AttributeRows(screen));
}

bool PlanesFit(const ScreenPlanes& screen, const Canvas& canvas) {
  if (!PlanesAreWhole(screen) || screen.left < 0 || screen.top < 0) return false;
  if (screen.left + 8 * screen.columns > canvas.width) return false;
  if (screen.top + screen.lines * screen.lineHeight > canvas.height) return false;
  return screen.borderArt.empty() ||
         screen.borderArt.size() == static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height);
}

ScreenPlanes PlanesOf(const ScreenImage& image) {
  ScreenPlanes planes;
  const auto* bytes = image.bytes.data();
  std::memcpy(planes.bitmap.data(), bytes + kScreenBitmapOffset, planes.bitmap.size());
  planes.attributes.assign(bytes + kScreenAttributeOffset, bytes + kScreenImageSize);
  return planes;
}

ScreenPlanes MonochromePlanes(std::span<const std::uint8_t> bitmap, std::uint8_t attribute) {
  ScreenPlanes planes;
  std::copy_n(bitmap.begin(), std::min(bitmap.size(), planes.bitmap.size()), planes.bitmap.begin());
  planes.cellHeight = kScreenHeight;
  planes.attributes.assign(kColumns, attribute);
  return planes;
}

std::uint32_t UlaPlusColour(std::uint8_t entry) {
  const std::uint32_t green = static_cast<std::uint32_t>((entry >> 5) * 73 >> 1);
  const std::uint32_t red = static_cast<std::uint32_t>(((entry >> 2) & 7) * 73 >> 1);
  const std::uint32_t blue = static_cast<std::uint32_t>((entry & 3) * 85);
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

void BuildFramePair(Picture picture, const ScreenImage& screen0, const ScreenImage& screen1,
                    const ViewerSettings& settings, const ColourTables& tables, const FrameImage& target) {
  BuildFramePair(picture, PlanesOf(screen0), PlanesOf(screen1), settings, tables, target);
}

void BuildFramePair(Picture picture, const ScreenPlanes& screen0, const ScreenPlanes& screen1,
                    const ViewerSettings& settings, const ColourTables& tables, const FrameImage& target) {
  const ScreenPlanes* screens[2] = {&screen0, &screen1};
  Build(picture == Picture::A ? 0 : 1, screens, Canvas{}, settings, tables, target);
}

void BuildFrame(std::size_t shown, std::span<const ScreenPlanes> screens, const Canvas& canvas,
                const ViewerSettings& settings, const ColourTables& tables, const FrameImage& target) {
  std::vector<const ScreenPlanes*> pointers;
  pointers.reserve(screens.size());
  for (const ScreenPlanes& screen : screens) pointers.push_back(&screen);
  Build(shown, pointers, canvas, settings, tables, target);
}
