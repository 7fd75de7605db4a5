// Pictures of three screens and of canvases other than 256 × 192: tricolour, border art
// (.bsc, .bmc4, .bsp), Timex hi-res (.scr of 12289 bytes, .hrg) and character pictures (.ch$).
#include <algorithm>
#include <array>

#include "pictures/parse_support.h"
#include "pictures/picture_formats.h"

namespace {

using parse::kBitmapBytes;
using parse::kPlainAttributeBytes;
using parse::kScreenBytes;
using parse::LittleEndian16;
using parse::Parsed;
using parse::PlainPlanes;
using parse::Refused;
using parse::WrongSize;

// Border pictures: the screen at (64, 64) of 384 × 304; 64 lines above it, 48 below.
constexpr Canvas kBorderCanvas{384, 304};
constexpr int kBorderLeft = 64, kBorderTop = 64, kBorderBelow = 48;
static_assert(kBorderTop + 192 + kBorderBelow == kBorderCanvas.height);
constexpr std::size_t kBorderBytes = kBorderTop * 24 + 192 * 8 + kBorderBelow * 24;  // 4224
constexpr std::size_t kBscBytes = kScreenBytes + kBorderBytes;     // 11136
constexpr std::size_t kBmc4Bytes = kBitmapBytes + 2 * kPlainAttributeBytes + kBorderBytes;  // 11904
constexpr std::size_t kHiResBytes = 2 * kBitmapBytes + 1;  // 12289
constexpr std::size_t kTricolourBytes = 3 * kBitmapBytes;
constexpr std::size_t kBspHeader = 70;
constexpr std::size_t kChrHeader = 7;

std::size_t Interleaved(int y) { return static_cast<std::size_t>(2048 * (y / 64) + 256 * (y % 8) + 32 * ((y % 64) / 8)); }

ScreenPlanes OnBorderCanvas(ScreenPlanes screen, std::vector<std::uint8_t> art) {
  screen.left = kBorderLeft;
  screen.top = kBorderTop;
  screen.borderArt = std::move(art);
  return screen;
}

// The .bsc border: each byte 16 pixels of one line, bits 0-2 the left 8, bits 3-5 the right 8
// (never bright); 24 bytes a line above and below the screen, 4 + 4 beside it.
std::vector<std::uint8_t> BscBorder(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> art(static_cast<std::size_t>(kBorderCanvas.width * kBorderCanvas.height));
  std::size_t at = 0;
  const auto put = [&](int y, int x) {
    const std::uint8_t byte = bytes[at++];
    std::uint8_t* row = art.data() + static_cast<std::size_t>(y * kBorderCanvas.width + x);
    std::fill_n(row, 8, static_cast<std::uint8_t>(byte & 7));
    std::fill_n(row + 8, 8, static_cast<std::uint8_t>(byte >> 3 & 7));
  };
  for (int y = 0; y < kBorderCanvas.height; ++y) {
    const bool beside = y >= kBorderTop && y < kBorderTop + 192;
    for (int x = 0; x < kBorderCanvas.width; x += 16) {
      if (!beside || x < kBorderLeft || x >= kBorderLeft + 256) put(y, x);
    }
  }
  return art;
}

// One bitmap of the two a hi-res screen interleaves by 8-pixel column, and its colour byte.
ScreenPlanes HiRes(std::span<const std::uint8_t> bytes) {
  ScreenPlanes planes;
  planes.columns = 64;
  planes.bitmapOrder = ByteOrder::Linear;
  planes.bitmap.assign(64 * 192, 0);
  for (int y = 0; y < 192; ++y) {
    for (std::size_t c = 0; c < 32; ++c) {
      planes.bitmap[static_cast<std::size_t>(64 * y) + 2 * c] = bytes[Interleaved(y) + c];
      planes.bitmap[static_cast<std::size_t>(64 * y) + 2 * c + 1] = bytes[kBitmapBytes + Interleaved(y) + c];
    }
  }
  const int ink = bytes[2 * kBitmapBytes] >> 3 & 7;
  planes.cellHeight = 192;
  planes.attributes.assign(64, static_cast<std::uint8_t>(0x40 | (7 - ink) << 3 | ink));
  planes.lineHeight = 2;
  return planes;
}

std::string Trimmed(std::span<const std::uint8_t> field) {
  std::string text(field.begin(), field.end());
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  const std::size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

// A .bsp border stream: runs of one colour in pairs of pixels, restarting at each line and after
// the screen's right edge. Writes the runs into art from bytes[at]; false with *problem set when
// the stream ends early or a run passes its segment.
bool BspBorder(std::span<const std::uint8_t> bytes, std::size_t at, std::vector<std::uint8_t>& art,
               std::string* problem) {
  const std::size_t start = at;
  const auto fill = [&](int y, int from, int to) {
    int x = from;
    while (x < to) {
      if (at >= bytes.size()) {
        *problem = "the border stream from offset " + std::to_string(start) + " runs past the end of the file";
        return false;
      }
      const std::size_t run = at;
      const std::uint8_t byte = bytes[at++];
      const int code = byte >> 3;
      int pairs = 0;
      if (code == 1) {
        if (at >= bytes.size()) {
          *problem = "the border stream from offset " + std::to_string(start) + " runs past the end of the file";
          return false;
        }
        pairs = bytes[at++];
      } else if (code == 2) {
        pairs = 12;
      } else if (code >= 3) {
        pairs = code + 13;
      }
      const int end = pairs == 0 ? to : x + 2 * pairs;
      if (end > to) {
        *problem = "a border run of " + std::to_string(pairs) + " pixel pairs at offset " + std::to_string(run) +
                   " passes the end of its line";
        return false;
      }
      std::fill(art.begin() + y * kBorderCanvas.width + x, art.begin() + y * kBorderCanvas.width + end,
                static_cast<std::uint8_t>(byte & 7));
      x = end;
    }
    return true;
  };
  for (int y = 0; y < kBorderCanvas.height; ++y) {
    const bool beside = y >= kBorderTop && y < kBorderTop + 192;
    if (!beside) {
      if (!fill(y, 0, kBorderCanvas.width)) return false;
    } else if (!fill(y, 0, kBorderLeft) || !fill(y, kBorderLeft + 256, kBorderCanvas.width)) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace parse {

ParsedPicture HiResScreen(std::span<const std::uint8_t> bytes) {
  ParsedPicture parsed = Parsed({HiRes(bytes)});
  parsed.canvas = {512, 384};
  return parsed;
}

}  // namespace parse

ParsedPicture ParseTricolour(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kTricolourBytes) return WrongSize(bytes.size(), "a tricolour picture (.3, .rgb)", kTricolourBytes);
  // Red, green and blue, each set pixel in its primary at the bright level.
  return Parsed({MonochromePlanes(bytes.subspan(0, kBitmapBytes), 0x42),
                 MonochromePlanes(bytes.subspan(kBitmapBytes, kBitmapBytes), 0x44),
                 MonochromePlanes(bytes.subspan(2 * kBitmapBytes, kBitmapBytes), 0x41)});
}

ParsedPicture ParseBsc(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kBscBytes) return WrongSize(bytes.size(), "a .bsc", kBscBytes);
  ParsedPicture parsed = Parsed({OnBorderCanvas(PlainPlanes(bytes), BscBorder(bytes.subspan(kScreenBytes)))});
  parsed.canvas = kBorderCanvas;
  return parsed;
}

ParsedPicture ParseBmc4(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kBmc4Bytes) return WrongSize(bytes.size(), "a .bmc4", kBmc4Bytes);
  ScreenPlanes screen;
  std::copy_n(bytes.begin(), kBitmapBytes, screen.bitmap.begin());
  screen.cellHeight = 4;
  for (std::size_t row = 0; row < 48; ++row) {
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(kBitmapBytes + (row % 2) * kPlainAttributeBytes + 32 * (row / 2));
    screen.attributes.insert(screen.attributes.end(), from, from + 32);
  }
  ParsedPicture parsed = Parsed({OnBorderCanvas(std::move(screen), BscBorder(bytes.subspan(kBitmapBytes + 2 * kPlainAttributeBytes)))});
  parsed.canvas = kBorderCanvas;
  return parsed;
}

ParsedPicture ParseBsp(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kBspHeader + kScreenBytes || bytes[0] != 'b' || bytes[1] != 's' || bytes[2] != 'p') {
    return Refused(std::to_string(bytes.size()) + " bytes without a .bsp header and a screen");
  }
  const bool two = (bytes[3] & 0x80) != 0, border = (bytes[3] & 0x40) != 0;
  const std::size_t first = kBspHeader + (two && border ? 2 : 0);
  const std::size_t screens = first + (two ? 2 : 1) * kScreenBytes;
  if (bytes.size() < screens) {
    return Refused("its header announces " + std::string(two ? "two screens" : "one screen") + " from offset " +
                   std::to_string(first) + ", past the file's " + std::to_string(bytes.size()) + " bytes");
  }
  if (!border && bytes.size() != screens) {
    return Refused(std::to_string(bytes.size()) + " bytes where a .bsp without border data has " + std::to_string(screens));
  }
  std::vector<ScreenPlanes> planes;
  for (std::size_t s = 0; s < (two ? 2u : 1u); ++s) planes.push_back(PlainPlanes(bytes.subspan(first + s * kScreenBytes)));
  ParsedPicture parsed;
  if (border) {
    std::vector<std::size_t> streams = {screens};
    if (two) streams.push_back(static_cast<std::size_t>(LittleEndian16(bytes, kBspHeader)));
    for (std::size_t s = 0; s < planes.size(); ++s) {
      std::vector<std::uint8_t> art(static_cast<std::size_t>(kBorderCanvas.width * kBorderCanvas.height));
      std::string problem;
      if (!BspBorder(bytes, streams[s], art, &problem)) return Refused("screen " + std::to_string(s) + ": " + problem);
      planes[s] = OnBorderCanvas(std::move(planes[s]), std::move(art));
    }
    parsed = Parsed(std::move(planes));
    parsed.canvas = kBorderCanvas;
  } else {
    parsed = Parsed(std::move(planes));
  }
  const std::string title = Trimmed(bytes.subspan(6, 32)), author = Trimmed(bytes.subspan(38, 32));
  parsed.title = title.empty() ? author : author.empty() ? title : title + " by " + author;
  return parsed;
}

ParsedPicture ParseChr(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kChrHeader || bytes[0] != 'c' || bytes[1] != 'h' || bytes[2] != 'r' || bytes[3] != '$') {
    return Refused(std::to_string(bytes.size()) + " bytes without the .ch$ header (\"chr$\", columns, rows, cell size)");
  }
  const int columns = bytes[4], rows = bytes[5], cellBytes = bytes[6];
  if (columns == 0 || rows == 0) return Refused("a .ch$ of " + std::to_string(columns) + " × " + std::to_string(rows) + " cells");
  if (cellBytes != 9 && cellBytes != 18) return Refused("a .ch$ of " + std::to_string(cellBytes) + " bytes a cell, expected 9 or 18");
  const std::size_t cells = static_cast<std::size_t>(columns * rows);
  const std::size_t size = kChrHeader + cells * static_cast<std::size_t>(cellBytes);
  if (bytes.size() != size) {
    return Refused("a .ch$ of " + std::to_string(columns) + " × " + std::to_string(rows) + " cells of " +
                   std::to_string(cellBytes) + " bytes takes " + std::to_string(size) + " bytes, the file holds " +
                   std::to_string(bytes.size()));
  }
  std::vector<ScreenPlanes> screens(static_cast<std::size_t>(cellBytes / 9));
  for (std::size_t s = 0; s < screens.size(); ++s) {
    ScreenPlanes& screen = screens[s];
    screen.columns = columns;
    screen.lines = 8 * rows;
    screen.bitmapOrder = ByteOrder::Linear;
    screen.bitmap.assign(cells * 8, 0);
    screen.attributes.assign(cells, 0);
    for (std::size_t cell = 0; cell < cells; ++cell) {
      const std::size_t at = kChrHeader + cell * static_cast<std::size_t>(cellBytes) + 9 * s;
      const std::size_t row = cell / static_cast<std::size_t>(columns), column = cell % static_cast<std::size_t>(columns);
      for (std::size_t line = 0; line < 8; ++line) {
        screen.bitmap[(8 * row + line) * static_cast<std::size_t>(columns) + column] = bytes[at + line];
      }
      screen.attributes[cell] = bytes[at + 8];
    }
  }
  ParsedPicture parsed = Parsed(std::move(screens));
  parsed.canvas = {8 * columns, 8 * rows};
  return parsed;
}

ParsedPicture ParseHrg(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 2 * kHiResBytes) return WrongSize(bytes.size(), "an .hrg", 2 * kHiResBytes);
  ParsedPicture parsed = Parsed({HiRes(bytes), HiRes(bytes.subspan(kHiResBytes))});
  parsed.canvas = {512, 384};
  return parsed;
}
