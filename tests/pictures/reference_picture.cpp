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
    default: break;  // the other layouts are read by ExpectedTexel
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

namespace {

// A .z80 page unpacked from ED ED count byte runs, or empty where the file lacks it.
Bytes Z80Page(const Bytes& file, int wanted) {
  std::size_t at = 32 + static_cast<std::size_t>(file.at(30) | file.at(31) << 8);
  while (at + 3 <= file.size()) {
    const std::size_t length = static_cast<std::size_t>(file[at] | file[at + 1] << 8);
    const int page = file[at + 2];
    at += 3;
    const std::size_t held = length == 0xFFFF ? 16384 : length;
    if (page == wanted) {
      Bytes out;
      for (std::size_t i = at; i < at + held;) {
        if (length != 0xFFFF && file.at(i) == 0xED && file.at(i + 1) == 0xED) {
          out.insert(out.end(), file.at(i + 2), file.at(i + 3));
          i += 4;
        } else {
          out.push_back(file.at(i++));
        }
      }
      return out;
    }
    at += held;
  }
  return {};
}

// Where a snapshot keeps the screen: bank 5 (screen 0) or bank 7 (screen 1), as a 6912-byte screen.
Bytes SnapshotScreen(Layout layout, const Bytes& file, int screen) {
  if (layout == Layout::Z80) {
    const Bytes page = Z80Page(file, screen == 0 ? 8 : 10);
    return Bytes(page.begin(), page.begin() + 6912);
  }
  std::size_t at = 27;
  if (screen == 1) {
    const int paged = file.at(49181) & 7;
    if (paged == 7) {
      at = 27 + 2 * 16384;
    } else {
      at = 49183;
      for (int bank = 0; bank < 7; ++bank) {
        if (bank != 2 && bank != 5 && bank != paged) at += 16384;
      }
    }
  }
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 6912));
}

std::uint32_t UlaPlusTexel(std::uint8_t entry) {
  // Levels of three bits: 0 36 73 109 146 182 219 255; of two bits: 0 85 170 255.
  static const std::uint32_t kThree[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  return 0xFF000000u | kThree[(entry >> 2) & 7] << 16 | kThree[entry >> 5] << 8 | static_cast<std::uint32_t>(85 * (entry & 3));
}

}  // namespace

std::uint32_t ExpectedTexel(Layout layout, const Bytes& file, int screen, int x, int y) {
  const auto at = [&file](std::size_t i) { return file.at(i); };
  const std::size_t line = Interleaved(y, x / 8), linear = static_cast<std::size_t>(32 * y + x / 8);
  const std::size_t cell = static_cast<std::size_t>(32 * (y / 8) + x / 8);
  const int bit = 7 - x % 8;
  std::uint8_t pixels = 0, attribute = 0;
  switch (layout) {
    case Layout::Screen:
    case Layout::Hobeta:
    case Layout::TwoScreen:
    case Layout::Mgh: return DefaultTexel(PaletteIndex(layout, file, screen, x, y));
    case Layout::Bitmap: return DefaultTexel((at(line) >> bit & 1) != 0 ? 15 : 0);
    case Layout::UlaPlus:
    case Layout::UlaPlusHiColour: {
      const bool hi = layout == Layout::UlaPlusHiColour;
      pixels = at(line);
      attribute = hi ? at(6144 + line) : at(6144 + cell);
      const bool ink = (pixels >> bit & 1) != 0;
      const std::size_t entry = 16 * static_cast<std::size_t>(attribute >> 6) +
                                static_cast<std::size_t>(ink ? (attribute & 7) : 8 + (attribute >> 3 & 7));
      return UlaPlusTexel(at((hi ? 12288 : 6912) + entry));
    }
    case Layout::HiColour: pixels = at(line), attribute = at(6144 + line); break;
    case Layout::Mlt: pixels = at(line), attribute = at(6144 + linear); break;
    case Layout::Mc: pixels = at(linear), attribute = at(6144 + linear); break;
    case Layout::Ifl: pixels = at(line), attribute = at(6144 + static_cast<std::size_t>(32 * (y / 2) + x / 8)); break;
    case Layout::Mc4: pixels = at(line), attribute = at(6144 + static_cast<std::size_t>(32 * (y / 4) + x / 8)); break;
    case Layout::Attributes:
      return DefaultTexel(((x ^ y) & 1) != 0 ? 8 * (at(cell) >> 6 & 1) + (at(cell) & 7)
                                             : 8 * (at(cell) >> 6 & 1) + (at(cell) >> 3 & 7));
    case Layout::Hlr: pixels = at(84 + static_cast<std::size_t>(y % 8)), attribute = at(92 + 768 * static_cast<std::size_t>(screen) + cell); break;
    case Layout::Stl: {
      const std::uint8_t block = at(static_cast<std::size_t>((y & ~3) << 4 | ((x >> 2) & ~3) | screen << 1 | ((x >> 3) & 1)));
      const int colour = x % 8 < 4 ? block >> 3 & 7 : block & 7;
      return DefaultTexel(8 * (block >> 6 & 1) + colour);
    }
    case Layout::Sna:
    case Layout::Z80: {
      const Bytes screenBytes = SnapshotScreen(layout, file, screen);
      pixels = screenBytes.at(line), attribute = screenBytes.at(6144 + cell);
      break;
    }
    default: return CanvasTexels(layout, file, screen).at(static_cast<std::size_t>(y * CanvasOf(layout, file).width + x));
  }
  const int bright = attribute >> 6 & 1;
  return DefaultTexel(8 * bright + ((pixels >> bit & 1) != 0 ? attribute & 7 : attribute >> 3 & 7));
}

::testing::AssertionResult ScreensShow(const PicturePair& pair, const std::vector<Source>& sources) {
  if (pair.screens.size() != sources.size()) {
    return ::testing::AssertionFailure() << pair.name << ": " << pair.screens.size() << " screens, expected " << sources.size();
  }
  if (!(pair.canvas == Canvas{})) return ::testing::AssertionFailure() << pair.name << ": a canvas other than 256 x 192";
  const ViewerSettings settings;
  const ColourTables tables = BuildColourTables(settings);
  std::vector<std::uint32_t> texels(256 * 192);
  for (std::size_t s = 0; s < sources.size(); ++s) {
    const Source& source = sources[s];
    // Snapshots unpack once per screen, not once per pixel.
    Bytes unpacked;
    Layout layout = source.layout;
    int screen = source.screen;
    const Bytes* file = source.file;
    if (layout == Layout::Sna || layout == Layout::Z80) {
      unpacked = SnapshotScreen(layout, *file, screen);
      layout = Layout::Screen;
      screen = 0;
      file = &unpacked;
    }
    std::fill(texels.begin(), texels.end(), 0u);
    BuildFrame(s, pair.screens, pair.canvas, settings, tables,
               FrameImage{reinterpret_cast<std::uint8_t*>(texels.data()), 256 * 4, 256, 192});
    for (int y = 0; y < 192; ++y) {
      for (int x = 0; x < 256; ++x) {
        const std::uint32_t expected = ExpectedTexel(layout, *file, screen, x, y);
        const std::uint32_t built = texels[static_cast<std::size_t>(256 * y + x)];
        if (built != expected) {
          return ::testing::AssertionFailure() << pair.name << " screen " << s << " pixel " << x << "," << y << ": "
                                               << std::hex << built << ", expected " << expected;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

namespace {

// A .bsp border stream decoded into 384 × 304 palette indices, run by run as the format says.
std::vector<int> BspArt(const Bytes& file, std::size_t at) {
  std::vector<int> art(384 * 304, 0);
  const auto segment = [&](int y, int from, int to) {
    for (int x = from; x < to;) {
      const int byte = file.at(at++);
      int pairs = byte >> 3;
      if (pairs == 1) {
        pairs = file.at(at++);
      } else if (pairs == 2) {
        pairs = 12;
      } else if (pairs >= 3) {
        pairs += 13;
      }
      const int end = pairs == 0 ? to : x + 2 * pairs;
      for (; x < end; ++x) art.at(static_cast<std::size_t>(y * 384 + x)) = byte & 7;
    }
  };
  for (int y = 0; y < 304; ++y) {
    if (y >= 64 && y < 256) {
      segment(y, 0, 64);
      segment(y, 320, 384);
    } else {
      segment(y, 0, 384);
    }
  }
  return art;
}

// The .bsc border byte of a border pixel, from 4224 bytes at `at`.
int BscBorder(const Bytes& file, std::size_t at, int x, int y) {
  std::size_t offset = 0;
  if (y < 64) {
    offset = static_cast<std::size_t>(24 * y + x / 16);
  } else if (y < 256) {
    offset = 1536 + static_cast<std::size_t>(8 * (y - 64) + (x < 64 ? x / 16 : 4 + (x - 320) / 16));
  } else {
    offset = 3072 + static_cast<std::size_t>(24 * (y - 256) + x / 16);
  }
  const int byte = file.at(at + offset);
  return x % 16 < 8 ? byte & 7 : byte >> 3 & 7;
}

// Ink or paper of pixel (x, y) of a bitmap in the screen's order at `bitmap`, by attribute.
std::uint32_t CellTexel(const Bytes& file, std::size_t bitmap, int x, int y, int attribute) {
  const bool ink = (file.at(bitmap + Interleaved(y, x / 8)) >> (7 - x % 8) & 1) != 0;
  return DefaultTexel(8 * (attribute >> 6 & 1) + (ink ? attribute & 7 : attribute >> 3 & 7));
}

}  // namespace

Canvas CanvasOf(Layout layout, const Bytes& file) {
  switch (layout) {
    case Layout::Bsc:
    case Layout::Bmc4: return {384, 304};
    case Layout::Bsp: return (file.at(3) & 0x40) != 0 ? Canvas{384, 304} : Canvas{};
    case Layout::HiRes:
    case Layout::Hrg: return {512, 384};
    case Layout::Chr: return {8 * file.at(4), 8 * file.at(5)};
    default: return {};
  }
}

std::vector<std::uint32_t> CanvasTexels(Layout layout, const Bytes& file, int screen) {
  const Canvas canvas = CanvasOf(layout, file);
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(canvas.width * canvas.height));
  const bool twoBsp = layout == Layout::Bsp && (file.at(3) & 0x80) != 0;
  const bool bspBorder = layout == Layout::Bsp && (file.at(3) & 0x40) != 0;
  const std::size_t bspScreen = (twoBsp && bspBorder ? 72 : 70) + 6912 * static_cast<std::size_t>(screen);
  std::vector<int> art;
  if (bspBorder) {
    const std::size_t stream = screen == 0 ? (twoBsp ? 72 + 2 * 6912 : 70 + 6912)
                                           : static_cast<std::size_t>(file.at(70) | file.at(71) << 8);
    art = BspArt(file, stream);
  }
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      std::uint32_t texel = 0;
      const bool inside = x >= 64 && x < 320 && y >= 64 && y < 256;
      const int sx = x - 64, sy = y - 64;
      switch (layout) {
        case Layout::Tricolour: {
          const bool set = (file.at(6144 * static_cast<std::size_t>(screen) + Interleaved(y, x / 8)) >> (7 - x % 8) & 1) != 0;
          const int primaries[] = {10, 12, 9};
          texel = DefaultTexel(set ? primaries[screen] : 0);
          break;
        }
        case Layout::Bsc:
          texel = inside ? CellTexel(file, 0, sx, sy, file.at(6144 + static_cast<std::size_t>(32 * (sy / 8) + sx / 8)))
                         : DefaultTexel(BscBorder(file, 6912, x, y));
          break;
        case Layout::Bmc4:
          texel = inside ? CellTexel(file, 0, sx, sy,
                                file.at(6144 + 768 * static_cast<std::size_t>(sy % 8 / 4) +
                                        static_cast<std::size_t>(32 * (sy / 8) + sx / 8)))
                         : DefaultTexel(BscBorder(file, 7680, x, y));
          break;
        case Layout::Bsp:
          if (!bspBorder) {
            texel = CellTexel(file, bspScreen, x, y, file.at(bspScreen + 6144 + static_cast<std::size_t>(32 * (y / 8) + x / 8)));
          } else if (inside) {
            texel = CellTexel(file, bspScreen, sx, sy, file.at(bspScreen + 6144 + static_cast<std::size_t>(32 * (sy / 8) + sx / 8)));
          } else {
            texel = DefaultTexel(art[static_cast<std::size_t>(y * 384 + x)]);
          }
          break;
        case Layout::HiRes:
        case Layout::Hrg: {
          const std::size_t base = 12289 * static_cast<std::size_t>(layout == Layout::Hrg ? screen : 0);
          const int column = x / 8, line = y / 2;
          const std::size_t at = base + (column % 2 == 0 ? 0 : 6144) + Interleaved(line, column / 2);
          const bool set = (file.at(at) >> (7 - x % 8) & 1) != 0;
          const int ink = file.at(base + 12288) >> 3 & 7;
          texel = DefaultTexel(8 + (set ? ink : 7 - ink));
          break;
        }
        case Layout::Chr: {
          const int columns = file.at(4), cellBytes = file.at(6);
          const std::size_t at = 7 + static_cast<std::size_t>(((y / 8) * columns + x / 8) * cellBytes + 9 * screen);
          const int attribute = file.at(at + 8);
          const bool ink = (file.at(at + static_cast<std::size_t>(y % 8)) >> (7 - x % 8) & 1) != 0;
          texel = DefaultTexel(8 * (attribute >> 6 & 1) + (ink ? attribute & 7 : attribute >> 3 & 7));
          break;
        }
        default: break;
      }
      texels[static_cast<std::size_t>(y * canvas.width + x)] = texel;
    }
  }
  return texels;
}

::testing::AssertionResult CanvasShows(const PicturePair& pair, Layout layout, const Bytes& file,
                                       const std::vector<int>& screens) {
  const Canvas canvas = CanvasOf(layout, file);
  if (!(pair.canvas == canvas)) {
    return ::testing::AssertionFailure() << pair.name << ": canvas " << pair.canvas.width << "x" << pair.canvas.height
                                         << ", expected " << canvas.width << "x" << canvas.height;
  }
  if (pair.screens.size() != screens.size()) {
    return ::testing::AssertionFailure() << pair.name << ": " << pair.screens.size() << " screens, expected " << screens.size();
  }
  const ViewerSettings settings;
  const ColourTables tables = BuildColourTables(settings);
  for (std::size_t s = 0; s < screens.size(); ++s) {
    std::vector<std::uint32_t> built(static_cast<std::size_t>(canvas.width * canvas.height), 0);
    BuildFrame(s, pair.screens, pair.canvas, settings, tables,
               FrameImage{reinterpret_cast<std::uint8_t*>(built.data()), canvas.width * 4, canvas.width, canvas.height});
    const std::vector<std::uint32_t> expected = CanvasTexels(layout, file, screens[s]);
    for (std::size_t i = 0; i < built.size(); ++i) {
      if (built[i] != expected[i]) {
        return ::testing::AssertionFailure() << pair.name << " screen " << s << " pixel "
                                             << i % static_cast<std::size_t>(canvas.width) << ","
                                             << i / static_cast<std::size_t>(canvas.width) << ": " << std::hex << built[i]
                                             << ", expected " << expected[i];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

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

namespace reference {

namespace {

bool SameScreen(const ScreenPlanes& a, const ScreenPlanes& b) {
  return a.bitmap == b.bitmap && a.bitmapOrder == b.bitmapOrder && a.columns == b.columns && a.lines == b.lines &&
         a.attributes == b.attributes && a.attributeOrder == b.attributeOrder && a.cellHeight == b.cellHeight &&
         a.palette == b.palette && a.lineHeight == b.lineHeight && a.left == b.left && a.top == b.top &&
         a.borderArt == b.borderArt && a.border == b.border;
}

}  // namespace

::testing::AssertionResult IndexAgrees(const std::vector<std::string>& arguments, bool pairSingles) {
  const PictureList whole = OpenPictureFiles(arguments, pairSingles);
  const PictureList index = OpenPictureIndex(arguments, pairSingles);
  if (index.notes != whole.notes) {
    std::string both = "notes differ; whole read:\n";
    for (const std::string& note : whole.notes) both += "  " + note + "\n";
    both += "index:\n";
    for (const std::string& note : index.notes) both += "  " + note + "\n";
    return ::testing::AssertionFailure() << both;
  }
  if (index.pictures.size() != whole.pictures.size() || index.sources.size() != index.pictures.size())
    return ::testing::AssertionFailure() << "the index lists " << index.pictures.size() << " pictures with "
                                         << index.sources.size() << " sources, the whole read "
                                         << whole.pictures.size();
  for (std::size_t i = 0; i < whole.pictures.size(); ++i) {
    const PicturePair& expected = whole.pictures[i];
    if (index.pictures[i].name != expected.name)
      return ::testing::AssertionFailure() << "picture " << i << " is " << index.pictures[i].name << ", not "
                                           << expected.name;
    if (!index.pictures[i].screens.empty())
      return ::testing::AssertionFailure() << expected.name << ": the index keeps its screens";
    PicturePair loaded;
    std::string note;
    if (!LoadPicture(index, i, &loaded, &note))
      return ::testing::AssertionFailure() << expected.name << " cannot be loaded: " << note;
    bool same = loaded.name == expected.name && loaded.canvas == expected.canvas && loaded.title == expected.title &&
                loaded.screens.size() == expected.screens.size();
    for (std::size_t s = 0; same && s < expected.screens.size(); ++s)
      same = SameScreen(loaded.screens[s], expected.screens[s]);
    if (!same) return ::testing::AssertionFailure() << expected.name << ": loaded, it is not what the whole read gave";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace reference
