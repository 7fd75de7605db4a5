#include "tests/pictures/reference_picture.h"

#include <fstream>
#include <iterator>

namespace reference {

Bytes ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

std::size_t Interleaved(int y, int c) { return static_cast<std::size_t>(2048 * (y / 64) + 256 * (y % 8) + 32 * ((y % 64) / 8) + c); }

struct Cell {
  std::uint8_t pixels, attribute;
};

Cell CellOf(Layout layout, const Bytes& file, int screen, int y, int c) {
  switch (layout) {
    case Layout::Screen:
    case Layout::TwoScreen:
    case Layout::Hobeta: {
      const std::size_t start = (layout == Layout::Hobeta ? 17u : 0u) + 6912u * static_cast<std::size_t>(screen);
      return {file.at(start + Interleaved(y, c)), file.at(start + 6144 + static_cast<std::size_t>(32 * (y / 8) + c))};
    }
    case Layout::Mgh: {
      const int h = file.at(4);
      const std::size_t bitmap = 256 + 6144 * static_cast<std::size_t>(screen);
      const std::size_t attributes = 256 + 2 * 6144;
      std::size_t at = 0;
      if (h != 1) {
        at = attributes + static_cast<std::size_t>(screen * 32 * (192 / h) + 32 * (y / h) + c);
      } else if (c >= 8 && c < 24) {
        at = attributes + static_cast<std::size_t>(screen * 192 * 16 + 16 * y + c - 8);
      } else {
        at = attributes + 2 * 192 * 16 + static_cast<std::size_t>(screen * 384 + 16 * (y / 8) + (c < 8 ? c : c - 16));
      }
      return {file.at(bitmap + Interleaved(y, c)), file.at(at)};
    }
  }
  return {0, 0};
}

std::uint32_t DefaultTexel(int index) {
  const int level = index >= 8 ? 225 : 216;
  const int colour = index & 7;
  const std::uint32_t red = (colour & 2) != 0 ? level : 0, green = (colour & 4) != 0 ? level : 0,
                      blue = (colour & 1) != 0 ? level : 0;
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

}  // namespace

int PaletteIndex(Layout layout, const Bytes& file, int screen, int x, int y) {
  const Cell cell = CellOf(layout, file, screen, y, x / 8);
  const bool ink = (cell.pixels >> (7 - x % 8) & 1) != 0;
  const int bright = cell.attribute >> 6 & 1;
  return 8 * bright + (ink ? cell.attribute & 7 : cell.attribute >> 3 & 7);
}

int Border(Layout layout, const Bytes& file, int screen) {
  return layout == Layout::Mgh ? file.at(5 + static_cast<std::size_t>(screen)) & 7 : -1;
}

::testing::AssertionResult PairShows(const PicturePair& pair, Source screen0, Source screen1) {
  const ViewerSettings settings;
  const ColourTables tables = BuildColourTables(settings);
  const Source sources[2] = {screen0, screen1};
  if (pair.screens.size() != 2) return ::testing::AssertionFailure() << pair.name << ": " << pair.screens.size() << " screens";
  const ScreenPlanes* planes[2] = {&pair.screens[0], &pair.screens[1]};
  std::vector<std::uint32_t> texels(256 * 192);
  for (int s = 0; s < 2; ++s) {
    const Source& source = sources[s];
    const int border = Border(source.layout, *source.file, source.screen);
    if (planes[s]->border != border) {
      return ::testing::AssertionFailure() << pair.name << " screen " << s << ": border " << planes[s]->border
                                           << ", expected " << border;
    }
    std::fill(texels.begin(), texels.end(), 0u);
    BuildFramePair(s == 0 ? Picture::A : Picture::B, pair.screens[0], pair.screens[1], settings, tables,
                   FrameImage{reinterpret_cast<std::uint8_t*>(texels.data()), 256 * 4, 256, 192});
    for (int y = 0; y < 192; ++y) {
      for (int x = 0; x < 256; ++x) {
        const std::uint32_t expected = DefaultTexel(PaletteIndex(source.layout, *source.file, source.screen, x, y));
        if (texels[static_cast<std::size_t>(256 * y + x)] != expected) {
          return ::testing::AssertionFailure() << pair.name << " screen " << s << " pixel " << x << "," << y << ": "
                                               << std::hex << texels[static_cast<std::size_t>(256 * y + x)]
                                               << ", expected " << expected;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace reference
